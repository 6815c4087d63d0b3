#!/usr/bin/env bash
# (a) Full raw decode to JPEG q95, one file, whole process:
#   pixwright -i FILE -o OUT -c jpg --raw-load-as=24 -q
#   dcraw_emu -w -Z - FILE | cjpeg -quality 95 -sample 1x1 > out.jpg
# Targets: at most 1.10 x the time and 1.10 x the peak memory of dcraw_emu.
# Also measured, not judged: dcraw_emu with -W (the program's decoder turns LibRaw's
# automatic brightening off, so this is the same picture), and rawtherapee-cli and
# darktable-cli when they are installed.
source "$(dirname "$0")/lib.sh"
bench_init

RUNS=${BENCH_RUNS_A:-5}
TIME_LIMIT=1.10
MEM_LIMIT=1.10
F=$BENCH_INPUT
OUT=$BENCH_WORK/out
mkdir -p "$OUT/pix"

echo "== (a) full raw decode to JPEG q$JPEG_QUALITY, one file"
bench_notes

PIX="$(q "$BENCH_PIXWRIGHT") -i $(q "$F") -o $(q "$OUT/pix") -c jpg --raw-load-as=24 -q $PIX_JPEG_OPTIONS"
EMU="dcraw_emu -w -Z - $(q "$F")"
EMU_W="dcraw_emu -w -W -Z - $(q "$F")"
ENC="$CJPEG > $(q "$OUT")"

names=(pixwright dcraw_emu dcraw_emu_W)
cmds=("PIXWRIGHT_JOBS=1 $PIX" "$EMU | $ENC/emu.jpg" "$EMU_W | $ENC/emu_w.jpg")
outputs=("$OUT/pix/$(basename "${F%.*}").jpg" "$OUT/emu.jpg" "$OUT/emu_w.jpg")

# Further peers, when installed (not installed by the set-up script).
if command -v rawtherapee-cli >/dev/null; then
    # -d: the default processing profile; -j95 -js3: quality 95, 4:4:4; -Y: overwrite.
    names+=(rawtherapee_cli)
    cmds+=("rawtherapee-cli -Y -d -o $(q "$OUT/rt.jpg") -j$JPEG_QUALITY -js3 -c $(q "$F") >/dev/null")
    outputs+=("$OUT/rt.jpg")
fi
if command -v darktable-cli >/dev/null; then
    # darktable names no chroma subsampling of its own: the check below shows what it wrote.
    mkdir -p "$BENCH_WORK/darktable"
    names+=(darktable_cli)
    cmds+=("darktable-cli $(q "$F") $(q "$OUT/dt.jpg") --core --configdir $(q "$BENCH_WORK/darktable") --conf plugins/imageio/format/jpeg/quality=$JPEG_QUALITY >/dev/null")
    outputs+=("$OUT/dt.jpg")
fi

echo
echo "commands:"
for i in "${!names[@]}"; do
    printf '  %-16s %s\n' "${names[$i]}" "${cmds[$i]}"
done

# Each command once: it warms the caches and shows that both sides write alike.
echo
echo "output checks (djpeg):"
header=$(dcraw_emu -w -Z - "$F" | head -n 3 | tr '\n' ' ' || true)
echo "  dcraw_emu writes: $header(a maximum of 255: 8 bits per channel)"
for i in "${!names[@]}"; do
    sh -c "${cmds[$i]}" || bench_fail "${names[$i]} failed"
done
for i in "${!names[@]}"; do
    [[ -s ${outputs[$i]} ]] || bench_fail "${names[$i]} wrote no ${outputs[$i]}"
    bench_check_same "${names[$i]}" "${outputs[$i]}" "$OUT/emu.jpg"
done
echo "  (the program decodes with FreeImage's RAW_DISPLAY: LibRaw, 8 bits per channel, camera white"
echo "   balance, AHD, BT.709 gamma, no automatic brightening; dcraw_emu -w brightens by its histogram,"
echo "   so its picture is brighter and its JPEG larger: $(stat -c %s "${outputs[0]}") bytes against $(stat -c %s "$OUT/emu.jpg"); dcraw_emu -w -W: $(stat -c %s "$OUT/emu_w.jpg"))"

echo
echo "peak memory (GNU time, KiB: the largest process; for a pipeline also the sum of its stages):"
declare -A peak_max peak_sum
for i in "${!names[@]}"; do
    case ${names[$i]} in
    pixwright) r=$(bench_peak "$PIX") ;;
    dcraw_emu) r=$(bench_peak "$EMU" "$ENC/emu.jpg") ;;
    dcraw_emu_W) r=$(bench_peak "$EMU_W" "$ENC/emu_w.jpg") ;;
    *) r=$(bench_peak "${cmds[$i]}") ;;
    esac
    peak_max[${names[$i]}]=${r% *}
    peak_sum[${names[$i]}]=${r#* }
    printf '  %-16s max %8s  sum %8s\n' "${names[$i]}" "${r% *}" "${r#* }"
done

echo
hf_args=()
for i in "${!names[@]}"; do
    hf_args+=("${names[$i]}" "${cmds[$i]}")
done
CSV=$BENCH_WORK/a.csv
bench_hyperfine "$CSV" "$RUNS" "$BENCH_WARMUP" "rm -f $(q "$OUT")/*.jpg $(q "$OUT/pix")/*" "${hf_args[@]}"
echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

t_pix=$(bench_mean "$CSV" pixwright)
t_emu=$(bench_mean "$CSV" dcraw_emu)
t_emu_w=$(bench_mean "$CSV" dcraw_emu_W)
r=$(bench_ratio "$t_pix" "$t_emu")
rmin=$(bench_ratio "$(bench_min "$CSV" pixwright)" "$(bench_min "$CSV" dcraw_emu)")
bench_row "(a) full decode: time" "$(bench_fmt_time "$t_pix")" "$(bench_fmt_time "$t_emu") dcraw_emu -w|cjpeg" "$r" "<= $TIME_LIMIT" "$(bench_verdict "$r" "$TIME_LIMIT") (fastest runs: $rmin)"
r=$(bench_ratio "${peak_max[pixwright]}" "${peak_max[dcraw_emu]}")
bench_row "(a) full decode: peak RSS" "$(bench_fmt_mem "${peak_max[pixwright]}")" "$(bench_fmt_mem "${peak_max[dcraw_emu]}") dcraw_emu (sum $(bench_fmt_mem "${peak_sum[dcraw_emu]}"))" "$r" "<= $MEM_LIMIT" "$(bench_verdict "$r" "$MEM_LIMIT")"
c_pix=$(bench_cpu "$CSV" pixwright)
c_emu=$(bench_cpu "$CSV" dcraw_emu)
bench_row "(a) full decode: CPU time (user+sys)" "$(bench_fmt_time "$c_pix")" "$(bench_fmt_time "$c_emu") dcraw_emu -w|cjpeg" "$(bench_ratio "$c_pix" "$c_emu")" "-" "info"
r=$(bench_ratio "$t_pix" "$t_emu_w")
rmin=$(bench_ratio "$(bench_min "$CSV" pixwright)" "$(bench_min "$CSV" dcraw_emu_W)")
bench_row "(a) full decode: time, same picture" "$(bench_fmt_time "$t_pix")" "$(bench_fmt_time "$t_emu_w") dcraw_emu -w -W|cjpeg" "$r" "-" "info (fastest runs: $rmin)"
for name in rawtherapee_cli darktable_cli; do
    [[ -n ${peak_max[$name]:-} ]] || continue
    t=$(bench_mean "$CSV" "$name")
    bench_row "(a) full decode: time vs $name" "$(bench_fmt_time "$t_pix")" "$(bench_fmt_time "$t") ${name/_/-}" "$(bench_ratio "$t_pix" "$t")" "-" "info"
    bench_row "(a) full decode: peak RSS vs $name" "$(bench_fmt_mem "${peak_max[pixwright]}")" "$(bench_fmt_mem "${peak_max[$name]}") ${name/_/-}" "$(bench_ratio "${peak_max[pixwright]}" "${peak_max[$name]}")" "-" "info"
done

echo
bench_table "$BENCH_ROWS"
