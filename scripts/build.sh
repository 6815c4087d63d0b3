#!/usr/bin/env bash
# Builds the release program into build/release (warnings are errors).
#   scripts/build.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPW_WERROR=ON "$@" >/dev/null
cmake --build build/release -j"$jobs"
