#!/usr/bin/env bash
# Instruction counts (valgrind's callgrind) of the default path, the embedded preview to JPEG
# q95, for one file and for a folder of BENCH_COPIES copies, of two builds side by side.
# Unlike wall-clock time, the counts repeat to a few parts per million on a busy machine.
#   BENCH_BASELINE=/path/to/old/pixwright bash bench/instructions.sh
# BENCH_PIXWRIGHT is the build to judge (default: build/release/pixwright).
# Takes a few minutes: each folder run is some 50 times slower under valgrind.
source "$(dirname "$0")/lib.sh"

COPIES=${BENCH_COPIES:-40}
[[ -n ${BENCH_BASELINE:-} && -x $BENCH_BASELINE ]] || bench_fail "set BENCH_BASELINE to the build to compare with"
bench_callgrind_init
stem=$(basename "${BENCH_INPUT%.*}")
ext=${BENCH_INPUT##*.}
mkdir "$BENCH_WORK/in"
for ((i = 1; i <= COPIES; i++)); do
    name=$(printf '%s/in/%s_%02d.%s' "$BENCH_WORK" "$stem" "$i" "$ext")
    ln "$BENCH_INPUT" "$name" 2>/dev/null || cp "$BENCH_INPUT" "$name"
done

# instructions PROGRAM INPUT: the instructions of one run.
instructions()
{
    local out=$BENCH_WORK/out
    rm -rf "$out" && mkdir "$out"
    valgrind --tool=callgrind --callgrind-out-file="$BENCH_WORK/callgrind.out" \
        "$1" -i "$2" -o "$out" -c jpg -q $PIX_JPEG_OPTIONS >/dev/null 2>&1 || bench_fail "$1 failed on $2"
    awk '/^summary:/ { print $2; exit }' "$BENCH_WORK/callgrind.out"
}

echo "== instructions of the default path: $BENCH_BASELINE against $BENCH_PIXWRIGHT"
printf '%-22s %16s %16s %8s\n' run baseline program ratio
for input in "$BENCH_INPUT" "$BENCH_WORK/in"; do
    label="one file"
    [[ $input == "$BENCH_WORK/in" ]] && label="folder of $COPIES"
    old=$(instructions "$BENCH_BASELINE" "$input")
    new=$(instructions "$BENCH_PIXWRIGHT" "$input")
    printf '%-22s %16s %16s %8s\n' "$label" "$old" "$new" "$(awk -v a="$new" -v b="$old" 'BEGIN { printf "%.4f", a / b }')"
done
