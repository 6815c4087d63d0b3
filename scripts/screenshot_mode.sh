#!/usr/bin/env bash
# Runs the documentation-picture mode (pixwright -T) on a virtual screen of its own, as
# the documentation is made, and checks what it leaves: pixwright1.jpg of the window's
# size and pixwright1x.jpg, 180 pixels wide with the height in proportion (rounded);
# nothing at all for a folder that does not exist; no config.ini, then or ever.
#   scripts/screenshot_mode.sh [FOLDER] [PROGRAM]
# The pictures stay in FOLDER (build/screenshots by default) for a look.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=${1:-build/screenshots}
program=${2:-build/release/pixwright}
source scripts/virtual_screen.sh
need_tools screenshot_mode Xvfb xdotool identify

open_virtual_session screenshot_mode

fail() { echo "screenshot_mode: $*" >&2; exit 1; }

# A folder that does not exist: no pictures, no line, status 0.
out=$(timeout 60 "$program" -T "$work/missing" 2>&1) || fail "-T with a missing folder ended with status $?"
[[ -z $out ]] || fail "-T with a missing folder printed: $out"
[[ ! -e $work/missing ]] || fail "-T made the missing folder"

mkdir -p "$shots"
rm -f "$shots/pixwright1.jpg" "$shots/pixwright1x.jpg"
timeout 60 "$program" -T "$shots" >"$work/out.log" 2>"$work/err.log" || {
    cat "$work/err.log" >&2
    fail "-T ended with status $?"
}
[[ ! -s $work/out.log && ! -s $work/err.log ]] || { cat "$work/out.log" "$work/err.log" >&2; fail "-T printed something"; }

read -r width height < <(identify -format '%w %h\n' "$shots/pixwright1.jpg") || fail "no pixwright1.jpg"
read -r small_width small_height < <(identify -format '%w %h\n' "$shots/pixwright1x.jpg") || fail "no pixwright1x.jpg"
# Without a window manager no frame is drawn: the picture is the inner size.
(( width >= 520 && height >= 320 )) || fail "pixwright1.jpg is ${width} x ${height}, smaller than the window"
expected=$(( (180 * height * 2 + width) / (2 * width) ))
(( small_width == 180 && small_height == expected )) \
    || fail "pixwright1x.jpg is ${small_width} x ${small_height}, not 180 x ${expected}"
[[ -z $(find "$work/config" -type f) ]] || fail "-T wrote into the configuration folder"
echo "screenshot_mode: $shots/pixwright1.jpg (${width} x ${height}) and pixwright1x.jpg (180 x ${expected})"
