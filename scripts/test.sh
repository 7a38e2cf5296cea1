#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2 --timeout 600
# What the fault-injection, crash and hostile-surroundings tests covered.
grep -h '^\[\(fault points\|kills\|hostile\)\]' build/Testing/Temporary/LastTest.log || true
# A short run of every fuzz target (its own clang build in build-fuzz).
bash fuzz/run.sh 20
