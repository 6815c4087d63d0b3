#!/usr/bin/env bash
# Opens the preferences window on a virtual screen of its own and saves a picture of each
# of its nine pages (preferences-0-general.png ... preferences-8-advanced.png), so that the
# layout can be looked at. Exits non-zero when a picture is missing or not 600 x 350.
#   scripts/preferences_screenshots.sh [FOLDER] [PROGRAM]
# PROGRAM is the small program that opens the pages (build/release/tests/preferences_pages).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/preferences}
program=${2:-build/release/tests/preferences_pages}
source scripts/virtual_screen.sh
need_tools preferences_screenshots Xvfb xdotool identify
[[ -x $program ]] || { echo "preferences_screenshots: no program at $program (build it first)" >&2; exit 1; }

open_virtual_session preferences_screenshots

mkdir -p "$out"
rm -f "$out"/preferences-*.png
if ! timeout 60 "$program" "$out" 2>"$work/err.log"; then
    echo "preferences_screenshots: the pages could not be saved" >&2
    cat "$work/err.log" >&2
    exit 1
fi
count=0
for png in "$out"/preferences-*.png; do
    [[ -e $png ]] || continue
    size=$(identify -format '%wx%h' "$png")
    if [[ $size != 600x350 ]]; then
        echo "preferences_screenshots: $png is $size, not 600x350" >&2
        exit 1
    fi
    count=$((count + 1))
done
if [[ $count -ne 9 ]]; then
    echo "preferences_screenshots: $count pictures instead of 9" >&2
    exit 1
fi
echo "preferences_screenshots: 9 pages in $out"
