#!/usr/bin/env bash
# (e) Image steps on the full decode, one file, one worker (PIXWRIGHT_JOBS=1):
#   pixwright -i FILE -o OUT -c jpg --raw-load-as=24 -q STEPS
# with STEPS = a solid frame of 20 pixels (the left side red), a text watermark and a resize
# to fit 1920 x 1920 keeping the proportions, against the same conversion without them.
# Target: the steps add at most 15 % to the conversion time.
# Also measured, not judged: the resize alone, and the frame and the watermark alone (on the
# full-size picture), which show what each part costs.
source "$(dirname "$0")/lib.sh"
bench_init

RUNS=${BENCH_RUNS_E:-10}
TIME_LIMIT=1.15
F=$BENCH_INPUT
OUT=$BENCH_WORK/out
STEM=$(basename "${F%.*}")

RESIZE="--width=1920 --height=1920 --keep-aspect-ratio"
DECOR="--fr-solid-left=20 --fr-solid-right=20 --fr-solid-top=20 --fr-solid-bottom=20 --fr-solid-left-color=FF0000 $(q "--wm-text=Tarnwick test %n%") --wm-font-size=48"

echo "== (e) image steps (frame, text watermark, resize to fit 1920x1920 keeping the proportions) on the full decode, one file"
bench_notes

names=(plain steps resize decor)
extras=("" "$DECOR $RESIZE" "$RESIZE" "$DECOR")
declare -A cmd
echo
echo "commands:"
for i in "${!names[@]}"; do
    n=${names[$i]}
    mkdir -p "$OUT/$n"
    cmd[$n]="$(q "$BENCH_PIXWRIGHT") -i $(q "$F") -o $(q "$OUT/$n") -c jpg --raw-load-as=24 -q $PIX_JPEG_OPTIONS${extras[$i]:+ ${extras[$i]}}"
    printf '  %-16s %s\n' "$n" "PIXWRIGHT_JOBS=1 ${cmd[$n]}"
done
echo "  (plain and steps are judged; resize: the resize alone; decor: the frame and the watermark alone, on the full-size picture)"

# Each command once, under GNU time: it warms the caches and shows that the steps ran.
echo
echo "output checks (djpeg) and peak memory (GNU time, KiB):"
declare -A peak size
for n in "${names[@]}"; do
    r=$(bench_peak "${cmd[$n]}")
    peak[$n]=${r% *}
    out=$OUT/$n/$STEM.jpg
    [[ -s $out ]] || bench_fail "$n wrote no $out"
    facts=$(bench_jpeg "$out")
    size[$n]=${facts%% *}
    printf '  %-16s %-10s peak %8s KiB\n' "$n" "${size[$n]}" "${peak[$n]}"
done
# The sizes: the frame and the watermark keep the picture's size; the resize fits it into
# 1920x1920 (its longer side 1920).
[[ ${size[decor]} == "${size[plain]}" ]] || echo "    -> WARNING: the frame and the watermark changed the size: they did not run as intended"
for n in steps resize; do
    w=${size[$n]%x*} h=${size[$n]#*x}
    ((w <= 1920 && h <= 1920 && (w == 1920 || h == 1920))) && [[ ${size[$n]} != "${size[plain]}" ]] \
        || echo "    -> WARNING: $n is ${size[$n]}, not fitted into 1920x1920: the resize did not run as intended"
done
# The frame: the left edge of the picture is red. The watermark: the lower right corner (where
# the text stands) differs from the resize alone by more than the JPEG coding does
# (coordinates on the picture decoded at 1/8 scale).
w8=$(((${size[steps]%x*} + 7) / 8)) h8=$(((${size[steps]#*x} + 7) / 8))
left=$(bench_pixel "$OUT/steps/$STEM.jpg" 0 $((h8 / 2)))
echo "  steps: a pixel of the left edge is RGB $left"
awk -v p="$left" 'BEGIN { split(p, c, " "); exit !(c[1] > 160 && c[2] < 80 && c[3] < 80) }' \
    || echo "    -> WARNING: not red: the frame is missing"
diff=$(bench_region_diff "$OUT/steps/$STEM.jpg" "$OUT/resize/$STEM.jpg" $((w8 * 7 / 10)) $((h8 - 10)) $((w8 - 4)) $((h8 - 4)))
echo "  steps against resize, lower right corner (where the watermark stands): mean difference $diff of 255"
awk -v d="$diff" 'BEGIN { exit !(d > 4) }' || echo "    -> WARNING: hardly any difference: the watermark is missing"

echo
hf_args=()
for n in "${names[@]}"; do
    hf_args+=("$n" "PIXWRIGHT_JOBS=1 ${cmd[$n]}")
done
CSV=$BENCH_WORK/e.csv
bench_hyperfine "$CSV" "$RUNS" "$BENCH_WARMUP" "rm -f $(q "$OUT")/*/*.jpg" "${hf_args[@]}"
echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

t_plain=$(bench_mean "$CSV" plain)
c_plain=$(bench_cpu "$CSV" plain)
t_steps=$(bench_mean "$CSV" steps)
r=$(bench_ratio "$t_steps" "$t_plain")
rmin=$(bench_ratio "$(bench_min "$CSV" steps)" "$(bench_min "$CSV" plain)")
rmed=$(bench_ratio "$(bench_median "$CSV" steps)" "$(bench_median "$CSV" plain)")
extra=$(awk -v a="$t_steps" -v b="$t_plain" 'BEGIN { printf "%+.1f ms", (a - b) * 1000 }')
bench_row "(e) full decode + frame, watermark, resize" "$(bench_fmt_time "$t_steps")" "$(bench_fmt_time "$t_plain") the same without the steps" "$r" "<= $TIME_LIMIT" "$(bench_verdict "$r" "$TIME_LIMIT") ($extra; medians: $rmed; fastest runs: $rmin)"
c=$(bench_cpu "$CSV" steps)
bench_row "(e) the same, CPU time (user+sys)" "$(bench_fmt_time "$c")" "$(bench_fmt_time "$c_plain")" "$(bench_ratio "$c" "$c_plain")" "-" "info"
for n in resize decor; do
    if [[ $n == resize ]]; then label="resize alone (1920x1280)"; else label="frame + watermark alone (full size)"; fi
    t=$(bench_mean "$CSV" "$n")
    c=$(bench_cpu "$CSV" "$n")
    bench_row "(e) $label" "$(bench_fmt_time "$t")" "$(bench_fmt_time "$t_plain") without steps" "$(bench_ratio "$t" "$t_plain")" "-" "info (CPU time $(bench_ratio "$c" "$c_plain"))"
done
bench_row "(e) peak RSS with the steps" "$(bench_fmt_mem "${peak[steps]}")" "$(bench_fmt_mem "${peak[plain]}") without" "$(bench_ratio "${peak[steps]}" "${peak[plain]}")" "-" "info"

echo
bench_table "$BENCH_ROWS"
