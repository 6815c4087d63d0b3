#!/usr/bin/env bash
# (d) All cores: a folder of 40 copies of the raw file, converted by one process with one
# worker (PIXWRIGHT_JOBS=1) and with one worker per core (PIXWRIGHT_JOBS=$(nproc)), for the
# default path (the embedded preview) and for the full decode (--raw-load-as=24).
# Targets (on 2 cores):
#   time:   all cores at least 1.8 x faster than one worker on the preview path, at least
#           1.3 x on the full decode;
#   memory: the all-cores run's peak RSS at most workers x the single-file peak (one file,
#           PIXWRIGHT_JOBS=1) plus 10 %.
# The peak RSS of the folder runs is taken in the timed runs themselves: each runs under
# GNU time (-a -o FILE, about a millisecond per run), and the largest figure of all runs counts.
# On a shared machine the wall-clock speed-up is bounded by the cores other work leaves
# free: a probe of fixed busy work on every core, before and after each group of runs, shows
# how many the benchmark got; the processor time (user + system) of both runs is shown too.
source "$(dirname "$0")/lib.sh"
bench_init

COPIES=${BENCH_COPIES:-40}
JOBS=${BENCH_JOBS:-$(nproc)}
RUNS_PREVIEW=${BENCH_RUNS_D_PREVIEW:-10}
RUNS_FULL=${BENCH_RUNS_D_FULL:-2}
SPEEDUP_PREVIEW=1.8
SPEEDUP_FULL=1.3
MEM_MARGIN=1.10
F=$BENCH_INPUT
OUT=$BENCH_WORK/out
IN=$BENCH_WORK/in$COPIES
# The program never runs more workers than there are files.
WORKERS=$((JOBS < COPIES ? JOBS : COPIES))

echo "== (d) all cores: a folder of $COPIES copies of the raw file, PIXWRIGHT_JOBS=1 against PIXWRIGHT_JOBS=$JOBS, both paths"
bench_notes "PIXWRIGHT_JOBS is set on each command: 1 (one worker) or $JOBS (one worker per core, $(nproc) cores here)."
if ((JOBS < 2)); then
    echo "note: PIXWRIGHT_JOBS=$JOBS: one worker on both sides, there is no speed-up to measure"
    bench_row "(d) all cores" "-" "-" "-" "-" "not run: $JOBS worker(s)"
    exit 0
fi
echo "note: the folder holds $COPIES $(bench_folder "$IN" "$COPIES") $F"

PIX="$(q "$BENCH_PIXWRIGHT") -c jpg -q $PIX_JPEG_OPTIONS"
FULL=--raw-load-as=24
# pix_cmd JOBS OUTPUT RSS_FILE [extra options]: the folder run, under GNU time
pix_cmd()
{
    echo "PIXWRIGHT_JOBS=$1 /usr/bin/time -f %M -a -o $(q "$3") $PIX -i $(q "$IN") -o $(q "$2")${4:+ $4}"
}

echo
echo "commands:"
for path in preview full; do
    extra=
    [[ $path == full ]] && extra=$FULL
    for j in 1 "$JOBS"; do
        mkdir -p "$OUT/$path-j$j"
        printf '  %-16s %s\n' "$path-jobs$j" "$(pix_cmd "$j" "$OUT/$path-j$j" "$BENCH_WORK/rss.$path-j$j" $extra)"
    done
done

# The single-file peaks, which also warm the caches (the folder's names are links to this file).
echo
echo "single-file peak memory (one file, PIXWRIGHT_JOBS=1; GNU time, KiB):"
declare -A one
mkdir -p "$OUT/one"
for path in preview full; do
    extra=
    [[ $path == full ]] && extra=" $FULL"
    rm -f "$OUT/one"/*
    r=$(bench_peak "$PIX -i $(q "$F") -o $(q "$OUT/one")$extra")
    one[$path]=${r% *}
    [[ -n $(find "$OUT/one" -name '*.jpg') ]] || bench_fail "the single-file $path run wrote no file"
    printf '  %-16s %8s KiB\n' "$path" "${one[$path]}"
done

declare -A csv free
for path in preview full; do
    echo
    if [[ $path == preview ]]; then
        echo "-- preview path"
        runs=$RUNS_PREVIEW warmup=$BENCH_WARMUP extra=
    else
        echo "-- full-decode path (no warm-up runs: the single-file run above warmed the caches)"
        runs=$RUNS_FULL warmup=0 extra=$FULL
    fi
    csv[$path]=$BENCH_WORK/d_$path.csv
    args=()
    for j in 1 "$JOBS"; do
        : >"$BENCH_WORK/rss.$path-j$j"
        args+=("jobs$j" "rm -f $(q "$OUT/$path-j$j")/*" "$(pix_cmd "$j" "$OUT/$path-j$j" "$BENCH_WORK/rss.$path-j$j" $extra)")
    done
    before=$(bench_cores_free)
    echo "note: cores free to this benchmark (busy-work probe): $before of $(nproc)"
    bench_hyperfine_each "${csv[$path]}" "$runs" "$warmup" "${args[@]}"
    after=$(bench_cores_free)
    free[$path]="$before before, $after after"
    echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg); cores free to this benchmark: $after of $(nproc)"
    # Each output folder keeps the last run of its command: every file must be there.
    for j in 1 "$JOBS"; do
        got=$(find "$OUT/$path-j$j" -name '*.jpg' | wc -l)
        echo "  $path-jobs$j: $got of $COPIES files written, peak RSS of each run (KiB): $(grep -E '^[0-9]+$' "$BENCH_WORK/rss.$path-j$j" | tr '\n' ' ')"
        [[ $got -eq $COPIES ]] || bench_fail "$path-jobs$j wrote $got files, not $COPIES"
    done
done

for path in preview full; do
    if [[ $path == preview ]]; then limit=$SPEEDUP_PREVIEW; else limit=$SPEEDUP_FULL; fi
    c=${csv[$path]}
    t1=$(bench_mean "$c" jobs1)
    tn=$(bench_mean "$c" "jobs$JOBS")
    s=$(bench_ratio "$t1" "$tn")
    smin=$(bench_ratio "$(bench_min "$c" jobs1)" "$(bench_min "$c" "jobs$JOBS")")
    bench_row "(d) $path: $COPIES files, speed-up" "$(bench_fmt_time "$tn") (jobs=$JOBS)" "$(bench_fmt_time "$t1") (jobs=1)" "$s" ">= $limit" "$(bench_verdict_min "$s" "$limit") (speed-up; fastest runs: $smin)"
    c1=$(bench_cpu "$c" jobs1)
    cn=$(bench_cpu "$c" "jobs$JOBS")
    bench_row "(d) $path: cores free (probe)" "${free[$path]}" "of $(nproc)" "-" "-" "info: bounds the speed-up measured"
    bench_row "(d) $path: $COPIES files, CPU time" "$(bench_fmt_time "$cn") (jobs=$JOBS)" "$(bench_fmt_time "$c1") (jobs=1)" "$(bench_ratio "$cn" "$c1")" "-" "info (user+sys; cores busy: $(bench_ratio "$cn" "$tn") against $(bench_ratio "$c1" "$t1"))"
    bench_row "(d) $path: files per second" "$(awk -v n="$COPIES" -v t="$tn" 'BEGIN { printf "%.2f/s", n / t }') (jobs=$JOBS)" "$(awk -v n="$COPIES" -v t="$t1" 'BEGIN { printf "%.2f/s", n / t }') (jobs=1)" "$s" "-" "info"
    pn=$(bench_rss_max "$BENCH_WORK/rss.$path-j$JOBS")
    p1=$(bench_rss_max "$BENCH_WORK/rss.$path-j1")
    bound=$((WORKERS * one[$path]))
    r=$(bench_ratio "$pn" "$bound")
    bench_row "(d) $path: peak RSS, jobs=$JOBS" "$(bench_fmt_mem "$pn")" "$(bench_fmt_mem "$bound") = $WORKERS x 1 file ($(bench_fmt_mem "${one[$path]}"))" "$r" "<= $MEM_MARGIN" "$(bench_verdict "$r" "$MEM_MARGIN") (jobs=1, $COPIES files: $(bench_fmt_mem "$p1"))"
done

echo
bench_table "$BENCH_ROWS"
