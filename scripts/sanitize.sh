#!/usr/bin/env bash
# Builds the test programs under the sanitizers and runs every unit and
# integration test with them, each sanitizer in a build folder of its own:
#
#   build-asan  AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer,
#               with the standard library's own checks of indexes
#   build-tsan  ThreadSanitizer
#
#   scripts/sanitize.sh [asan|tsan]...   (default: both, in that order)
#
# Both build with clang, as the fuzz targets do, so that the one check left
# out of ImGui's headers (scripts/sanitizers/ubsan_ignore.txt) is left out
# here too. A report stops the process it happens in, so the test fails and
# ctest shows the report. The whole suite runs under both: the threads the
# program starts (the file notifier, the background merge check) are started
# by tests all over, and a test process costs ThreadSanitizer little to start.
#
# Left out: the end-to-end tests (label e2e). They drive the real program in a
# virtual display with waits sized for its normal speed; what they reach of
# the program's code, the unit and integration tests here reach too.
set -euo pipefail
cd "$(dirname "$0")/.."

here=$PWD
if [ $# -gt 0 ]; then kinds=("$@"); else kinds=(asan tsan); fi

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$here/scripts/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

# Configures and builds one folder: only the test programs and what they
# start, not the benchmarks, demos or the program itself.
build() {
    local dir=$1 flags=$2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
    local targets
    targets=$(cmake --build "$dir" --target help | sed -n 's/^\([A-Za-z0-9_]*_tests\): .*/\1/p')
    # shellcheck disable=SC2086
    cmake --build "$dir" -j 2 --target $targets
}

status=0
for kind in "${kinds[@]}"; do
    start=$SECONDS
    case $kind in
    asan)
        dir=build-asan
        build $dir "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS \
            -fsanitize-ignorelist=$here/scripts/sanitizers/ubsan_ignore.txt"
        ;;
    tsan)
        dir=build-tsan
        build $dir "-fsanitize=thread"
        ;;
    *)
        echo "sanitize.sh: unknown kind '$kind' (asan or tsan)" >&2
        exit 2
        ;;
    esac
    result=passed
    ctest --test-dir $dir -LE e2e -j2 --timeout 900 --output-on-failure >$dir/ctest-output.txt 2>&1 || result=FAILED
    [ $result = passed ] || status=1
    sed -n '/tests passed/,$p' $dir/ctest-output.txt
    echo "$kind: $result in $((SECONDS - start)) s (build and tests; full output in $dir/ctest-output.txt)"
done
exit $status
