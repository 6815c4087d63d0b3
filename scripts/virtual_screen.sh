# Sourced by the scripts that show the window on a virtual screen of their own.

# need_tools NAME TOOL...: says which tool is missing, as NAME, and exits 1.
need_tools() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
    done
}

# open_virtual_session NAME: a work folder of its own (`work`), a virtual screen, and the
# program's lock and configuration folders inside the work folder; the update check meets
# a closed port on this machine. At exit the server, the process in `program_pid` (when
# the caller sets it) and the work folder go.
open_virtual_session() {
    local name=$1
    work=$(mktemp -d "${TMPDIR:-/tmp}/pixwright-$name.XXXXXX")
    server=
    program_pid=
    trap close_virtual_session EXIT
    start_virtual_screen "$work" "$name"
    mkdir -p "$work/run" "$work/config"
    chmod 700 "$work/run"
    export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
    export PIXWRIGHT_UPDATE_ADDRESS=127.0.0.1:9
}

close_virtual_session() {
    [[ -n ${program_pid:-} ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n ${server:-} ]] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
# start_virtual_screen WORK NAME: starts Xvfb on a free display, sets DISPLAY and `server`
# (the server's process id, for the caller's cleanup) and unsets what would send the
# window elsewhere; on failure says so as NAME and exits 1.
start_virtual_screen() {
    local work=$1 name=$2
    # The server picks a free display number and writes it to the descriptor it is given.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    [[ -s $work/display ]] || { echo "$name: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    # The display number is written before the server takes connections on every
    # system; wait until it answers.
    for _ in $(seq 100); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    echo "$name: Xvfb on $DISPLAY does not answer" >&2
    cat "$work/xvfb.log" >&2
    exit 1
}
