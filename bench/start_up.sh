#!/usr/bin/env bash
# (h) Console start-up: `pixwright -v`, the part that every console run pays before its first
# file. Timed without a shell between hyperfine and the program (-N), beside `cjpeg -version`
# (what one stage of the dcraw pipeline pays) and the floor: an empty program that starts
# with the same libraries in the same order (what the dynamic loader and the libraries' own
# start cost before the program's main); then the shared libraries loaded at start, the
# dynamic loader's relocations and, when valgrind is installed, the instructions of one start.
#   bash bench/start_up.sh
#   BENCH_BASELINE=/path/to/old/pixwright bash bench/start_up.sh   the same, side by side
# Target: at most 4 ms.
source "$(dirname "$0")/lib.sh"
bench_init

RUNS=${BENCH_RUNS_G:-200}
TIME_LIMIT=0.004
BASELINE=${BENCH_BASELINE:-}
[[ -z $BASELINE || -x $BASELINE ]] || bench_fail "no program at BENCH_BASELINE=$BASELINE"

echo "== (h) console start-up: pixwright -v"
bench_notes

# loaded PROGRAM: the shared objects the dynamic loader starts `PROGRAM -v` with.
loaded()
{
    LD_DEBUG=libs "$1" -v 2>&1 >/dev/null | grep -c 'calling init:'
}

# relocations PROGRAM: the symbol relocations the dynamic loader makes for `PROGRAM -v`.
relocations()
{
    LD_DEBUG=statistics "$1" -v 2>&1 >/dev/null | awk '/final number of relocations:/ { print $NF; exit }'
}

# instructions PROGRAM: the instructions of `PROGRAM -v` (callgrind), or n/a without valgrind.
instructions()
{
    if ! command -v valgrind >/dev/null; then
        echo n/a
        return
    fi
    valgrind --tool=callgrind --callgrind-out-file="$BENCH_WORK/callgrind.out" "$1" -v >/dev/null 2>&1 \
        || bench_fail "$1 -v failed under valgrind"
    awk '/^summary:/ { print $2; exit }' "$BENCH_WORK/callgrind.out"
}

[[ $("$BENCH_PIXWRIGHT" -v) == 1.6 ]] || bench_fail "pixwright -v does not print the version"

# floor_program: builds the floor (above) into $BENCH_WORK/floor; false without a compiler.
floor_program()
{
    command -v c++ >/dev/null || return 1
    local lib path paths=()
    for lib in $(readelf -d "$BENCH_PIXWRIGHT" | awk '/\(NEEDED\)/ { gsub(/[][]/, "", $5); print $5 }'); do
        path=$(ldd "$BENCH_PIXWRIGHT" | awk -v lib="$lib" '$1 == lib && $2 == "=>" { print $3 }')
        [[ -n $path ]] && paths+=("$path")
    done
    printf '#include <cstdio>\nint main() { std::puts("1.6"); }\n' >"$BENCH_WORK/floor.cpp"
    c++ -O2 "$BENCH_WORK/floor.cpp" -o "$BENCH_WORK/floor" -Wl,--no-as-needed "${paths[@]}"
}
FLOOR=
floor_program && FLOOR=$BENCH_WORK/floor

echo
CSV=$BENCH_WORK/g.csv
commands=(start-up "$BENCH_PIXWRIGHT -v")
[[ -n $BASELINE ]] && commands+=(baseline "$BASELINE -v")
[[ -n $FLOOR ]] && commands+=(floor "$FLOOR")
commands+=(cjpeg "cjpeg -version")
args=()
for ((i = 0; i < ${#commands[@]}; i += 2)); do
    args+=(--command-name "${commands[i]}" "${commands[i + 1]}")
done
hyperfine -N --warmup 20 --runs "$RUNS" --export-csv "$CSV" "${args[@]}"
echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

t=$(bench_mean "$CSV" start-up)
t_med=$(bench_median "$CSV" start-up)
t_min=$(bench_min "$CSV" start-up)
r=$(bench_ratio "$t" "$TIME_LIMIT")
bench_row "(h) start-up: time" "$(bench_fmt_time "$t")" "4.0 ms target" "$r" "<= 1.00" \
    "$(bench_verdict "$r" 1) (median $(bench_fmt_time "$t_med"), fastest $(bench_fmt_time "$t_min"))"
c=$(bench_cpu "$CSV" start-up)
bench_row "(h) start-up: CPU time (user+sys)" "$(bench_fmt_time "$c")" "-" "-" "-" "info"
t_cj=$(bench_mean "$CSV" cjpeg)
bench_row "(h) start-up: against cjpeg -version" "$(bench_fmt_time "$t")" "$(bench_fmt_time "$t_cj") cjpeg -version" \
    "$(bench_ratio "$t" "$t_cj")" "-" "info"

if [[ -n $FLOOR ]]; then
    t_fl=$(bench_mean "$CSV" floor)
    bench_row "(h) start-up: against the floor" "$(bench_fmt_time "$t")" "$(bench_fmt_time "$t_fl") floor" \
        "$(bench_ratio "$t" "$t_fl")" "-" "info (floor: median $(bench_fmt_time "$(bench_median "$CSV" floor)"), fastest $(bench_fmt_time "$(bench_min "$CSV" floor)"), CPU time $(bench_fmt_time "$(bench_cpu "$CSV" floor)"), $(instructions "$FLOOR") instructions)"
fi

libs=$(loaded "$BENCH_PIXWRIGHT")
relocs=$(relocations "$BENCH_PIXWRIGHT")
ins=$(instructions "$BENCH_PIXWRIGHT")
if [[ -n $BASELINE ]]; then
    tb=$(bench_mean "$CSV" baseline)
    bench_row "(h) start-up: time against the baseline" "$(bench_fmt_time "$t")" "$(bench_fmt_time "$tb") baseline" \
        "$(bench_ratio "$t" "$tb")" "-" "info (fastest runs: $(bench_ratio "$t_min" "$(bench_min "$CSV" baseline)"))"
    libs_b=$(loaded "$BASELINE")
    relocs_b=$(relocations "$BASELINE")
    ins_b=$(instructions "$BASELINE")
    bench_row "(h) start-up: shared objects loaded" "$libs" "$libs_b baseline" "$(bench_ratio "$libs" "$libs_b")" "-" "info"
    bench_row "(h) start-up: symbol relocations" "$relocs" "$relocs_b baseline" "$(bench_ratio "$relocs" "$relocs_b")" "-" "info"
    bench_row "(h) start-up: instructions (callgrind)" "$ins" "$ins_b baseline" "$(bench_ratio "$ins" "$ins_b")" "-" "info"
else
    bench_row "(h) start-up: shared objects loaded" "$libs" "-" "-" "-" "info"
    bench_row "(h) start-up: symbol relocations" "$relocs" "-" "-" "-" "info"
    bench_row "(h) start-up: instructions (callgrind)" "$ins" "-" "-" "-" "info"
fi

echo
bench_table "$BENCH_ROWS"
