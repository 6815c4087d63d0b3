#!/usr/bin/env bash
# Builds and runs the whole test suite twice: in the release build, and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, where any report
# fails the run. Warnings are errors in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DPW_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900)
}

echo "== release build"
run_suite build/release -DCMAKE_BUILD_TYPE=Release

echo "== sanitizer build (address, undefined)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:exitcode=86"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_suite build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPW_SANITIZE=address,undefined
