#!/usr/bin/env bash
# Builds the Debian package from the release build: build/release/pixwright_1.6_<arch>.deb
# (install it with `apt install ./build/release/pixwright_1.6_*.deb`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
rm -f build/release/pixwright_*.deb
(cd build/release && cpack -G DEB >/dev/null)
ls build/release/pixwright_*.deb
