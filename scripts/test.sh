#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: a short run
# of every fuzz target, then all unit, integration and end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

# A short run of every fuzz target (its own clang build in build-fuzz).
bash fuzz/run.sh 20

status=0
ctest --test-dir build --output-on-failure -j2 --timeout 600 > build/ctest-output.txt 2>&1 || status=$?
# What the fault-injection, crash and hostile-surroundings tests covered.
grep -h '^\[\(fault points\|kills\|hostile\)\]' build/Testing/Temporary/LastTest.log || true
# ctest's own report last, so its summary closes the output.
cat build/ctest-output.txt
exit "$status"
