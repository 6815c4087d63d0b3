#!/usr/bin/env bash
# (f) The 48-bit path, one file, one worker (PIXWRIGHT_JOBS=1), side by side in one hyperfine run:
#   pixwright -i FILE -o OUT -c jpg --raw-load-as=48 --raw-tone-mapping=AL|DRR|GD|NONE -q
#   pixwright -i FILE -o OUT -c tiff --tiff-bpp=48 --raw-load-as=48 --raw-tone-mapping=NONE -q
#   dcraw_emu -6 -w -T -Z - FILE > out.tiff
# Targets: Adaptive Logarithmic and DR Reduction at most 1.3 x the time with tone mapping
# None, Gradient Domain at most 2 x; the 16-bit TIFF at most 1.2 x dcraw_emu.
# With BENCH_BASELINE=/path/to/an/older/pixwright: also the rotation, the resize and the
# colour correction on the 48-bit picture, that build against this one (and that build with
# QT_HASH_SEED=0, which keeps Qt's hashing from leaving the vector registers dirty).
source "$(dirname "$0")/lib.sh"
bench_init

RUNS=${BENCH_RUNS_F:-5}
RUNS_STEPS=${BENCH_RUNS_F_STEPS:-3}
F=$BENCH_INPUT
OUT=$BENCH_WORK/out
STEM=$(basename "${F%.*}")
PIX48="$(q "$BENCH_PIXWRIGHT") -i $(q "$F") --raw-load-as=48 -q"

echo "== (f) the 48-bit path: tone mapping to JPEG q$JPEG_QUALITY and the 16-bit TIFF, one file"
bench_notes

names=(none al drr gd tiff16 dcraw_emu)
declare -A cmd
for n in none al drr gd; do
    mkdir -p "$OUT/$n"
    cmd[$n]="$PIX48 -o $(q "$OUT/$n") -c jpg $PIX_JPEG_OPTIONS --raw-tone-mapping=${n^^}"
done
mkdir -p "$OUT/tiff16"
cmd[tiff16]="$PIX48 -o $(q "$OUT/tiff16") -c tiff --tiff-bpp=48 --raw-tone-mapping=NONE"
cmd[dcraw_emu]="dcraw_emu -6 -w -T -Z - $(q "$F") > $(q "$OUT/emu.tiff")"
echo
echo "commands:"
for n in "${names[@]}"; do
    printf '  %-10s %s\n' "$n" "${cmd[$n]}"
done

# Each command once: it warms the caches and shows what each wrote.
echo
echo "outputs:"
for n in "${names[@]}"; do
    sh -c "${cmd[$n]}" || bench_fail "$n failed"
done
for n in none al drr gd; do
    out=$OUT/$n/$STEM.jpg
    [[ -s $out ]] || bench_fail "$n wrote no $out"
    printf '  %-10s %s  %s bytes\n' "$n" "$(bench_jpeg "$out" | cut -d' ' -f1-3)" "$(stat -c %s "$out")"
done
for out in "$OUT/tiff16/$STEM.tiff" "$OUT/emu.tiff"; do
    [[ -s $out ]] || bench_fail "no $out"
    printf '  %-10s %s bytes (%s)\n' "$(basename "$out")" "$(stat -c %s "$out")" "$(file -b "$out" | cut -c1-90)"
done

echo
CSV=$BENCH_WORK/f.csv
hf_args=()
for n in "${names[@]}"; do
    hf_args+=("$n" "${cmd[$n]}")
done
bench_hyperfine "$CSV" "$RUNS" "$BENCH_WARMUP" "rm -rf $(q "$OUT")/*/* $(q "$OUT")/emu.tiff" "${hf_args[@]}"
echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

judge()
{
    local name=$1 label=$2 limit=$3 ref=$4 ref_label=$5
    local t m r rmin
    t=$(bench_median "$CSV" "$name")
    m=$(bench_min "$CSV" "$name")
    r=$(bench_ratio "$t" "$(bench_median "$CSV" "$ref")")
    rmin=$(bench_ratio "$m" "$(bench_min "$CSV" "$ref")")
    bench_row "(f) $label" "$(bench_fmt_time "$t")" "$(bench_fmt_time "$(bench_median "$CSV" "$ref")") $ref_label" "$r" "<= $limit" "$(bench_verdict "$r" "$limit") (medians; fastest runs: $(bench_fmt_time "$m") / $(bench_fmt_time "$(bench_min "$CSV" "$ref")") = $rmin)"
}
judge al "48-bit, Adaptive Logarithmic" 1.3 none "tone mapping None"
judge drr "48-bit, DR Reduction" 1.3 none "tone mapping None"
judge gd "48-bit, Gradient Domain" 2.0 none "tone mapping None"
judge tiff16 "48-bit to a 16-bit TIFF" 1.2 dcraw_emu "dcraw_emu -6 -w -T"

if [[ -n ${BENCH_BASELINE:-} ]]; then
    [[ -x $BENCH_BASELINE ]] || bench_fail "no program at BENCH_BASELINE=$BENCH_BASELINE"
    echo
    echo "== (f) library steps on the 48-bit picture: $BENCH_BASELINE (before) against $BENCH_PIXWRIGHT"
    steps=(plain "" rotate "--rotation=33" resize "--width=1920 --height=1920 --keep-aspect-ratio" colour "--brightness=10 --contrast=10 --gamma=1.2")
    hf_args=()
    for ((i = 0; i < ${#steps[@]}; i += 2)); do
        s=${steps[$i]} extra=${steps[$((i + 1))]}
        for build in before before_seed0 after; do
            mkdir -p "$OUT/$s-$build"
            prog=$BENCH_PIXWRIGHT env=""
            [[ $build == after ]] || prog=$BENCH_BASELINE
            [[ $build == before_seed0 ]] && env="QT_HASH_SEED=0 "
            hf_args+=("$s-$build" "${env}$(q "$prog") -i $(q "$F") --raw-load-as=48 --raw-tone-mapping=NONE -q -o $(q "$OUT/$s-$build") -c jpg $PIX_JPEG_OPTIONS${extra:+ $extra}")
        done
    done
    CSV2=$BENCH_WORK/f_steps.csv
    bench_hyperfine "$CSV2" "$RUNS_STEPS" 0 "rm -rf $(q "$OUT")/*-*/*" "${hf_args[@]}"
    echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
    for ((i = 0; i < ${#steps[@]}; i += 2)); do
        s=${steps[$i]}
        b=$(bench_median "$CSV2" "$s-before")
        z=$(bench_median "$CSV2" "$s-before_seed0")
        a=$(bench_median "$CSV2" "$s-after")
        bench_row "(f) 48-bit, no tone mapping, $s" "$(bench_fmt_time "$a")" "$(bench_fmt_time "$b") before ($(bench_fmt_time "$z") with QT_HASH_SEED=0)" "$(bench_ratio "$a" "$b")" "-" "info (medians; fastest runs: $(bench_fmt_time "$(bench_min "$CSV2" "$s-after")") / $(bench_fmt_time "$(bench_min "$CSV2" "$s-before")"))"
    done
fi

echo
bench_table "$BENCH_ROWS"
