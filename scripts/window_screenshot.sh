#!/usr/bin/env bash
# Starts the window as a user would, on a virtual screen of its own, saves a picture of
# the screen and quits the program with Alt+X. Exits non-zero when the window does not
# appear, the program does not end by itself, ends with a status other than 0, or leaves
# no config.ini with CFG=19.
#   scripts/window_screenshot.sh [PNG] [PROGRAM]
set -euo pipefail
cd "$(dirname "$0")/.."
png=${1:-build/window.png}
program=${2:-build/release/pixwright}
source scripts/virtual_screen.sh
need_tools window_screenshot Xvfb xdotool import

open_virtual_session window_screenshot

"$program" >"$work/out.log" 2>"$work/err.log" &
program_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name "Pixelwright" | head -n1) || true
if [[ -z $window ]]; then
    echo "window_screenshot: no window appeared" >&2
    cat "$work/err.log" >&2
    exit 1
fi
sleep 1 # let the first paint finish
mkdir -p "$(dirname "$png")"
import -window root "$png"

# Without a window manager the window is given the keyboard focus directly.
xdotool windowfocus --sync "$window" key --clearmodifiers alt+x
status=
for _ in $(seq 100); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid" && status=0 || status=$?
        break
    fi
    sleep 0.1
done
if [[ -z $status ]]; then
    echo "window_screenshot: the program did not end after Alt+X" >&2
    exit 1
fi
program_pid=
if [[ $status -ne 0 ]]; then
    echo "window_screenshot: the program ended with status $status" >&2
    cat "$work/err.log" >&2
    exit 1
fi
config=$work/config/Tarnwick/pixwright/config.ini
if ! grep -q '^CFG = 19' "$config" 2>/dev/null; then
    echo "window_screenshot: no config.ini with CFG=19 after the run" >&2
    exit 1
fi
echo "window_screenshot: $png (the program ended with 0 and wrote config.ini)"
