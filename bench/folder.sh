#!/usr/bin/env bash
# (c) A folder of 40 copies of the raw file, both paths (embedded preview, full decode), one
# process for the whole folder. Targets:
#   time:   folder run <= 40 x the single-file run - 39 x the start-up (pixwright -v),
#           i.e. no per-file cost of its own beyond the work a single-file run does;
#   memory: the folder run's peak RSS does not grow with the number of files
#           (40 copies against 10: at most 5 % more).
# The peers have no folder mode: their files per second are those of one process per file.
# On a shared machine the wall-clock comparison is noisy; the same bound is also checked on
# processor time (user + system).
source "$(dirname "$0")/lib.sh"
bench_init

COPIES=${BENCH_COPIES:-40}
SMALL=${BENCH_COPIES_SMALL:-10}
RUNS_PREVIEW=${BENCH_RUNS_C_PREVIEW:-10}
RUNS_FULL=${BENCH_RUNS_C_FULL:-2}
MEM_LIMIT=1.05
F=$BENCH_INPUT
OUT=$BENCH_WORK/out
mkdir -p "$OUT/pix"

echo "== (c) folders of $SMALL and $COPIES copies of the raw file, both paths"
bench_notes

# Hard links where the file system allows them (same inode: the page cache holds the file
# once, as it does for the single-file runs); copies otherwise.
stem=$(basename "${F%.*}")
ext=${F##*.}
for n in "$SMALL" "$COPIES"; do
    mkdir -p "$BENCH_WORK/in$n"
    for ((i = 1; i <= n; i++)); do
        name=$(printf '%s/in%d/%s_%02d.%s' "$BENCH_WORK" "$n" "$stem" "$i" "$ext")
        ln "$F" "$name" 2>/dev/null || cp "$F" "$name"
    done
done
if [[ $(stat -c %i "$F") == $(stat -c %i "$BENCH_WORK/in$COPIES/${stem}_01.$ext") ]]; then
    echo "note: the folders hold hard links to $F"
else
    echo "note: the folders hold copies of $F"
fi

PIX="$(q "$BENCH_PIXWRIGHT") -o $(q "$OUT/pix") -c jpg -q $PIX_JPEG_OPTIONS"
pix_cmd() # INPUT [extra options]
{
    echo "$PIX -i $(q "$1")${2:+ $2}"
}
FULL=--raw-load-as=24
PV1=$(pix_cmd "$F")
PVS=$(pix_cmd "$BENCH_WORK/in$SMALL")
PVN=$(pix_cmd "$BENCH_WORK/in$COPIES")
FU1=$(pix_cmd "$F" "$FULL")
FUS=$(pix_cmd "$BENCH_WORK/in$SMALL" "$FULL")
FUN=$(pix_cmd "$BENCH_WORK/in$COPIES" "$FULL")
START="$(q "$BENCH_PIXWRIGHT") -v"
PEER_PV="dcraw -e -c $(q "$F") | djpeg | $CJPEG > $(q "$OUT/peer.jpg")"
PEER_FU="dcraw_emu -w -Z - $(q "$F") | $CJPEG > $(q "$OUT/peer.jpg")"
CLEAN="rm -f $(q "$OUT")/*.jpg $(q "$OUT/pix")/*"

echo
echo "commands (PIXWRIGHT_JOBS=1 for each):"
printf '  %-16s %s\n' start-up "$START" preview-1 "$PV1" "preview-$COPIES" "$PVN" \
    full-1 "$FU1" "full-$COPIES" "$FUN" dcraw "$PEER_PV" dcraw_emu "$PEER_FU"

# The peak memory runs come first: they also warm the caches and show that every file is written.
echo
echo "peak memory (GNU time, KiB) and files written:"
declare -A peak
labels=(preview-1 "preview-$SMALL" "preview-$COPIES" full-1 "full-$SMALL" "full-$COPIES")
runs=("$PV1" "$PVS" "$PVN" "$FU1" "$FUS" "$FUN")
wants=(1 "$SMALL" "$COPIES" 1 "$SMALL" "$COPIES")
for i in "${!labels[@]}"; do
    sh -c "$CLEAN"
    r=$(bench_peak "${runs[$i]}")
    peak[${labels[$i]}]=${r% *}
    got=$(find "$OUT/pix" -name '*.jpg' | wc -l)
    printf '  %-16s %8s KiB  %3d of %3d files\n' "${labels[$i]}" "${r% *}" "$got" "${wants[$i]}"
    [[ $got -eq ${wants[$i]} ]] || bench_fail "${labels[$i]} wrote $got files, not ${wants[$i]}"
done

echo
echo "-- preview path"
CSV_P=$BENCH_WORK/c_preview.csv
bench_hyperfine "$CSV_P" "$RUNS_PREVIEW" "$BENCH_WARMUP" "$CLEAN" \
    start-up "PIXWRIGHT_JOBS=1 $START" preview-1 "PIXWRIGHT_JOBS=1 $PV1" \
    "preview-$COPIES" "PIXWRIGHT_JOBS=1 $PVN" dcraw "$PEER_PV"
echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "-- full-decode path (no warm-up runs: the peak memory runs above warmed the caches)"
CSV_F=$BENCH_WORK/c_full.csv
bench_hyperfine "$CSV_F" "$RUNS_FULL" 0 "$CLEAN" \
    full-1 "PIXWRIGHT_JOBS=1 $FU1" "full-$COPIES" "PIXWRIGHT_JOBS=1 $FUN" dcraw_emu "$PEER_FU"
echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

t_start=$(bench_mean "$CSV_P" start-up)
c_start=$(bench_cpu "$CSV_P" start-up)
for path in preview full; do
    if [[ $path == preview ]]; then
        csv=$CSV_P peer=dcraw peer_label="dcraw -e|djpeg|cjpeg"
    else
        csv=$CSV_F peer=dcraw_emu peer_label="dcraw_emu -w|cjpeg"
    fi
    t1=$(bench_mean "$csv" "$path-1")
    sd1=$(bench_stddev "$csv" "$path-1")
    tn=$(bench_mean "$csv" "$path-$COPIES")
    sdn=$(bench_stddev "$csv" "$path-$COPIES")
    tp=$(bench_mean "$csv" "$peer")
    # The bound on the folder run, what the folder run costs above it per file, and the
    # noise of that comparison (the standard deviations of the folder run and of n single runs).
    bound=$(awk -v n="$COPIES" -v t1="$t1" -v ts="$t_start" 'BEGIN { printf "%.6f", n * t1 - (n - 1) * ts }')
    extra=$(awk -v n="$COPIES" -v tn="$tn" -v b="$bound" 'BEGIN { printf "%+.1f", (tn - b) / n * 1000 }')
    noisy=$(awk -v n="$COPIES" -v tn="$tn" -v b="$bound" -v s1="$sd1" -v sn="$sdn" \
        'BEGIN { print (tn - b <= sqrt(sn * sn + n * n * s1 * s1)) ? "yes" : "no" }')
    r=$(bench_ratio "$tn" "$bound")
    verdict=$(bench_verdict "$r" 1.00)
    [[ $verdict == met || $noisy == no ]] || verdict="MISSED within noise"
    rmin=$(awk -v n="$COPIES" -v tn="$(bench_min "$csv" "$path-$COPIES")" -v t1="$(bench_min "$csv" "$path-1")" \
        -v ts="$(bench_min "$CSV_P" start-up)" 'BEGIN { printf "%.2f", tn / (n * t1 - (n - 1) * ts) }')
    bench_row "(c) $path: folder of $COPIES, time" "$(bench_fmt_time "$tn")" "$(bench_fmt_time "$bound") = ${COPIES}x 1 file - $((COPIES - 1))x start-up" "$r" "<= 1.00" "$verdict ($extra ms/file; fastest runs: $rmin)"
    # The same bound on processor time (user + system), which other work on the machine disturbs less.
    c1=$(bench_cpu "$csv" "$path-1")
    cn=$(bench_cpu "$csv" "$path-$COPIES")
    cbound=$(awk -v n="$COPIES" -v c1="$c1" -v cs="$c_start" 'BEGIN { printf "%.6f", n * c1 - (n - 1) * cs }')
    cextra=$(awk -v n="$COPIES" -v cn="$cn" -v b="$cbound" 'BEGIN { printf "%+.1f", (cn - b) / n * 1000 }')
    r=$(bench_ratio "$cn" "$cbound")
    bench_row "(c) $path: folder of $COPIES, CPU time" "$(bench_fmt_time "$cn")" "$(bench_fmt_time "$cbound") = the same on user+sys" "$r" "<= 1.00" "$(bench_verdict "$r" 1.00) ($cextra ms/file)"
    bench_row "(c) $path: files per second" "$(awk -v n="$COPIES" -v t="$tn" 'BEGIN { printf "%.2f/s", n / t }') (folder)" "$(awk -v t="$tp" 'BEGIN { printf "%.2f/s", 1 / t }') $peer_label" "$(bench_ratio "$(awk -v n="$COPIES" -v t="$tn" 'BEGIN { print t / n }')" "$tp")" "-" "info; 1 process per file: $(awk -v t="$t1" 'BEGIN { printf "%.2f/s", 1 / t }')"
    r=$(bench_ratio "${peak[$path-$COPIES]}" "${peak[$path-$SMALL]}")
    bench_row "(c) $path: peak RSS $COPIES vs $SMALL files" "$(bench_fmt_mem "${peak[$path-$COPIES]}")" "$(bench_fmt_mem "${peak[$path-$SMALL]}") ($SMALL files; 1 file: $(bench_fmt_mem "${peak[$path-1]}"))" "$r" "<= $MEM_LIMIT" "$(bench_verdict "$r" "$MEM_LIMIT")"
done

echo
bench_table "$BENCH_ROWS"
