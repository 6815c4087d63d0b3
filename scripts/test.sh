#!/usr/bin/env bash
# Builds and runs the whole test suite twice: in the release build, and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer; between them it starts
# the window on a virtual screen (scripts/window_screenshot.sh, the pages of the
# preferences window, the documentation pictures of -T) and makes and checks the Debian
# package (scripts/check_package.sh); then the tests
# that run several threads at once (labelled "threads" in tests/CMakeLists.txt) in a
# build with ThreadSanitizer. Any sanitizer report fails the run, the first time it
# shows. Warnings are errors in every build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# run_suite DIR CTEST-SELECTION... -- CMAKE-ARGUMENTS...
run_suite() {
    local dir=$1
    shift
    local select=()
    while [[ $1 != -- ]]; do
        select+=("$1")
        shift
    done
    shift
    cmake -S . -B "$dir" -DPW_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900 "${select[@]}")
}

echo "== release build"
run_suite build/release -- -DCMAKE_BUILD_TYPE=Release

echo "== the window on a virtual screen"
bash scripts/window_screenshot.sh build/window.png build/release/pixwright
bash scripts/preferences_screenshots.sh build/preferences build/release/tests/preferences_pages
bash scripts/screenshot_mode.sh build/screenshots build/release/pixwright

echo "== the Debian package"
rm -f build/release/pixwright_*.deb
(cd build/release && cpack -G DEB >/dev/null)
bash scripts/check_package.sh

echo "== sanitizer build (address, undefined)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:exitcode=86"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_suite build/asan -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPW_SANITIZE=address,undefined
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== thread sanitizer build (the tests labelled threads)"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:suppressions=$PWD/tests/tsan.supp"
run_suite build/tsan -L threads -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPW_SANITIZE=thread
