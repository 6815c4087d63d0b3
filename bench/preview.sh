#!/usr/bin/env bash
# (b) The default path, one file, whole process (console start-up included): the raw file's
# embedded preview to JPEG q95.
#   pixwright -i FILE -o OUT -c jpg -q
#   dcraw -e -c FILE | djpeg | cjpeg -quality 95 -sample 1x1 > out.jpg
# Target: at most 1.5 x the time of the dcraw pipeline (its three programs run at the same time).
source "$(dirname "$0")/lib.sh"
bench_init

RUNS=${BENCH_RUNS_B:-20}
TIME_LIMIT=1.5
F=$BENCH_INPUT
OUT=$BENCH_WORK/out
mkdir -p "$OUT/pix"

echo "== (b) embedded preview to JPEG q$JPEG_QUALITY (the default path), one file"
bench_notes

PIX="$(q "$BENCH_PIXWRIGHT") -i $(q "$F") -o $(q "$OUT/pix") -c jpg -q $PIX_JPEG_OPTIONS"
START="$(q "$BENCH_PIXWRIGHT") -v"
DCRAW="dcraw -e -c $(q "$F")"
ENC="$CJPEG > $(q "$OUT/dcraw.jpg")"
PIX_OUT=$OUT/pix/$(basename "${F%.*}").jpg

echo
echo "commands:"
printf '  %-16s %s\n' pixwright "PIXWRIGHT_JOBS=1 $PIX" dcraw "$DCRAW | djpeg | $ENC" "start-up" "PIXWRIGHT_JOBS=1 $START"

echo
echo "output checks (djpeg):"
sh -c "$PIX" || bench_fail "pixwright failed"
sh -c "$DCRAW | djpeg | $ENC" || bench_fail "the dcraw pipeline failed"
[[ -s $PIX_OUT ]] || bench_fail "pixwright wrote no $PIX_OUT"
bench_check_same pixwright "$PIX_OUT" "$OUT/dcraw.jpg"
bench_check_same "dcraw | djpeg | cjpeg" "$OUT/dcraw.jpg" "$OUT/dcraw.jpg"
echo "  (both sides decode the camera's embedded JPEG preview, $(dcraw -i -v "$F" | awk -F': *' '/^Thumb size/ { gsub(/ /, "", $2); print $2 }'), and encode it again)"

echo
echo "peak memory (GNU time, KiB: the largest process; for a pipeline also the sum of its stages):"
p=$(bench_peak "$PIX")
d=$(bench_peak "$DCRAW" djpeg "$ENC")
printf '  %-16s max %8s  sum %8s\n' pixwright "${p% *}" "${p#* }" dcraw "${d% *}" "${d#* }"

echo
CSV=$BENCH_WORK/b.csv
bench_hyperfine "$CSV" "$RUNS" "$BENCH_WARMUP" "rm -f $(q "$OUT")/*.jpg $(q "$OUT/pix")/*" \
    pixwright "PIXWRIGHT_JOBS=1 $PIX" dcraw "$DCRAW | djpeg | $ENC" start-up "PIXWRIGHT_JOBS=1 $START"
echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

t_pix=$(bench_mean "$CSV" pixwright)
t_dc=$(bench_mean "$CSV" dcraw)
t_start=$(bench_mean "$CSV" start-up)
r=$(bench_ratio "$t_pix" "$t_dc")
rmin=$(bench_ratio "$(bench_min "$CSV" pixwright)" "$(bench_min "$CSV" dcraw)")
bench_row "(b) preview: time" "$(bench_fmt_time "$t_pix")" "$(bench_fmt_time "$t_dc") dcraw -e|djpeg|cjpeg" "$r" "<= $TIME_LIMIT" "$(bench_verdict "$r" "$TIME_LIMIT") (fastest runs: $rmin)"
c_pix=$(bench_cpu "$CSV" pixwright)
c_dc=$(bench_cpu "$CSV" dcraw)
bench_row "(b) preview: CPU time (user+sys)" "$(bench_fmt_time "$c_pix")" "$(bench_fmt_time "$c_dc") dcraw -e|djpeg|cjpeg" "$(bench_ratio "$c_pix" "$c_dc")" "-" "info"
bench_row "(b) preview: peak RSS" "$(bench_fmt_mem "${p% *}")" "$(bench_fmt_mem "${d% *}") max (sum $(bench_fmt_mem "${d#* }"))" "$(bench_ratio "${p% *}" "${d% *}")" "-" "info"
bench_row "(b) start-up (pixwright -v)" "$(bench_fmt_time "$t_start")" "-" "-" "-" "info"

echo
bench_table "$BENCH_ROWS"
