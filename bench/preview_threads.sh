#!/usr/bin/env bash
# Instruction counts (callgrind, --separate-threads) of the default path for one file, per
# thread: the total, and the two busiest threads besides the start-up (the conversion's own
# thread and the preview's decoder beside it). The busiest thread bounds the run's time on
# enough cores; the counts repeat on a busy machine, unlike wall-clock time.
#   bash bench/preview_threads.sh                      the build to judge (BENCH_PIXWRIGHT)
#   BENCH_BASELINE=/path/to/old/pixwright bash bench/preview_threads.sh    and an older one
# Callgrind numbers a thread by the order threads start; a number is used again once its
# thread has ended (the metadata reader's, say, by the decoder's).
source "$(dirname "$0")/lib.sh"

bench_callgrind_init
mkdir "$BENCH_WORK/out"

# per_thread NAME PROGRAM: one line of the program's counts.
per_thread()
{
    local name=$1 program=$2 dir=$BENCH_WORK/$1
    mkdir "$dir"
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$dir/cg.%p" \
        "$program" -i "$BENCH_INPUT" -o "$BENCH_WORK/out" -c jpg -q $PIX_JPEG_OPTIONS >/dev/null 2>&1 \
        || bench_fail "$name: the run failed under valgrind"
    local counts
    counts=$(for f in "$dir"/cg.*-*; do awk '/^summary:/ { print $2 }' "$f"; done)
    awk -v name="$name" '
        { n[NR] = $1; total += $1 }
        END {
            # thread 1 is the start-up and the console; the rest sorted by size
            for (i = 2; i <= NR; i++) for (j = i + 1; j <= NR; j++) if (n[j] > n[i]) { t = n[i]; n[i] = n[j]; n[j] = t }
            printf "  %-10s total %12d  start-up thread %12d  busiest %12d  next %12d\n", name, total, n[1], n[2], n[3]
        }' <<<"$counts"
}

echo "== the default path, one file: instructions per thread (callgrind)"
echo "note: input $BENCH_INPUT"
per_thread program "$BENCH_PIXWRIGHT"
if [[ -n ${BENCH_BASELINE:-} ]]; then
    [[ -x $BENCH_BASELINE ]] || bench_fail "no program at $BENCH_BASELINE"
    per_thread baseline "$BENCH_BASELINE"
fi
