#!/usr/bin/env bash
# Checks the Debian package without installing it into this machine: its file list, its
# files extracted into a temporary root and run from there (the version, one conversion of
# the sample raw file, the themes found through ../share), the validators and lintian.
#   scripts/check_package.sh [PACKAGE.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls build/release/pixwright_1.6*_*.deb | head -n 1)}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in \
    ./usr/bin/pixwright \
    ./usr/lib/pixwright/modules/pixwright-gui.so \
    ./usr/lib/pixwright/modules/pixwright-metadata.so \
    ./usr/lib/pixwright/modules/pixwright-devil.so \
    ./usr/share/man/man1/pixwright.1.gz \
    ./usr/share/bash-completion/completions/pixwright \
    ./usr/share/applications/pixwright.desktop \
    ./usr/share/metainfo/example.tarnwick.pixwright.metainfo.xml \
    ./usr/share/icons/hicolor/16x16/apps/pixwright.png \
    ./usr/share/icons/hicolor/48x48/apps/pixwright.png \
    ./usr/share/icons/hicolor/256x256/apps/pixwright.png \
    ./usr/share/pixwright/themes/standard.zip \
    ./usr/share/doc/pixwright/copyright \
    ./usr/share/doc/pixwright/changelog.gz; do
    grep -qx -- "$path" <<<"$listing" || fail "the package lacks $path"
done
dpkg-deb -f "$deb" Depends | grep -q libfreeimage || fail "no library dependencies from dpkg-shlibdeps"
[[ $(dpkg-deb -f "$deb" Section) == graphics ]] || fail "section is not graphics"

dpkg-deb -x "$deb" "$root"
export XDG_RUNTIME_DIR=$root/run XDG_CONFIG_HOME=$root/config
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$root/out"
[[ $("$root/usr/bin/pixwright" -v) == 1.6 ]] || fail "pixwright -v"
if [[ -f /usr/share/doc/rawtran/IMG_5952.CR2 ]]; then
    # The camera's Exif goes in through the metadata module from ../lib/pixwright/modules.
    "$root/usr/bin/pixwright" -q -i /usr/share/doc/rawtran/IMG_5952.CR2 -o "$root/out" -c jpg 2>"$root/jpg.err"
    [[ -s $root/out/IMG_5952.jpg ]] || fail "the sample raw file was not converted"
    [[ ! -s $root/jpg.err ]] || fail "no metadata through lib/pixwright/modules/pixwright-metadata.so: $(cat "$root/jpg.err")"
    # A frame and a text watermark load the window's module from ../lib/pixwright/modules.
    mkdir "$root/drawn"
    "$root/usr/bin/pixwright" -q -i /usr/share/doc/rawtran/IMG_5952.CR2 -o "$root/drawn" -c jpg \
        --fr-solid-left=20 --wm-text="Tarnwick" 2>"$root/drawn.err"
    [[ -s $root/drawn/IMG_5952.jpg && ! -s $root/drawn.err ]] || fail "no drawing through lib/pixwright/modules/pixwright-gui.so: $(cat "$root/drawn.err")"
    # A pcx output loads the DevIL encoder's module.
    "$root/usr/bin/pixwright" -q -i /usr/share/doc/rawtran/IMG_5952.CR2 -o "$root/drawn" -c pcx 2>"$root/pcx.err"
    [[ -s $root/drawn/IMG_5952.pcx && ! -s $root/pcx.err ]] || fail "no pcx through lib/pixwright/modules/pixwright-devil.so: $(cat "$root/pcx.err")"
fi
# The installed program finds its themes through ../share/pixwright.
[[ -f $root/usr/bin/../share/pixwright/themes/standard.zip ]] || fail "no themes beside ../share"

desktop-file-validate "$root/usr/share/applications/pixwright.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.tarnwick.pixwright.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate"
[[ -z $(mandoc -T lint -W warning "$root/usr/share/man/man1/pixwright.1.gz" 2>&1) ]] || fail "mandoc -T lint"

# lintian: no error; its warnings are shown.
lintian --tag-display-limit 0 --display-info "$deb" >"$root/lintian.txt" 2>&1 || true
cat "$root/lintian.txt"
if grep -q '^E:' "$root/lintian.txt"; then
    fail "lintian reports errors"
fi
echo "check_package: $deb is fine"
