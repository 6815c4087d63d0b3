#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Pixelwright
# needs. Idempotent: when everything is present it prints nothing and exits 0.
#   scripts/setup.sh          build, run and test dependencies (the window test runs
#                             on a virtual screen: Xvfb, xdotool, ImageMagick's import)
#   scripts/setup.sh --bench  the above plus the peer tools of the benchmarks
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libfreeimage-dev libraw-dev libjpeg62-turbo-dev libdevil-dev libjxr-dev libjxr-tools
    qt6-base-dev libzip-dev libfontconfig-dev libexiv2-dev
    fonts-liberation fonts-dejavu-core fontconfig
    libgtest-dev
    rawtran-doc
    xvfb xdotool imagemagick
    dpkg-dev file lintian mandoc desktop-file-utils appstream parallel
)
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(hyperfine time libraw-bin dcraw libjpeg-turbo-progs valgrind)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "setup: these packages are missing; run as root: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
