#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for a while.
#
#   fuzz/run.sh [SECONDS [TARGET...]]
#
# SECONDS per target (default 20); TARGETs are names such as document or
# merge (default: all). Each run starts from the committed seeds in
# fuzz/corpus/<target> plus what earlier runs found (build-fuzz/corpus/<target>),
# with the tokens of fuzz/<target>.dict.
# A failing input is kept as build-fuzz/artifacts/<target>-crash-...; run
# build-fuzz/fuzz_<target> on that file to see the report.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
build=${FUZZ_BUILD:-build-fuzz}

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j 2

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for source in fuzz/*_fuzz.cpp; do
        name=$(basename "$source" _fuzz.cpp)
        targets+=("$name")
    done
fi

mkdir -p "$build/artifacts"
failed=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus" "fuzz/corpus/$target"
    log="$build/fuzz_$target.log"
    dict=()
    [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
    # -close_fd_mask=2: the readers' warnings on standard error would drown
    # the output; libFuzzer and the sanitizers keep reporting.
    if "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "${dict[@]}" \
        "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
        echo "fuzz_$target: ${runs:-?} runs in ${time:-$seconds} s, corpus $(ls "$corpus" | wc -l) inputs"
    else
        echo "fuzz_$target: FAILED (log: $log)"
        tail -n 40 "$log"
        failed=1
    fi
done
exit $failed
