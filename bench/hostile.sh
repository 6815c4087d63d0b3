#!/usr/bin/env bash
# (g) Hostile files: pictures that claim more than they hold, and damaged files. Each file is
# converted alone (default path, then --raw-load-as=24) under GNU time; its wall time and peak
# memory are shown against the targets: at most 2 s and 1 GB each. The largest honest picture
# allowed (a flat 200-megapixel JPEG) is measured beside them.
source "$(dirname "$0")/lib.sh"
bench_init
command -v python3 >/dev/null || bench_fail "python3 is missing"

TIME_LIMIT=2
MEM_LIMIT_KIB=$((1024 * 1024))
SET=$BENCH_WORK/set
OUT=$BENCH_WORK/out
mkdir -p "$SET" "$OUT"

echo "== (g) hostile files, one at a time"
bench_notes

# flat W H GREY [cjpeg options...]: a flat JPEG of W x H pixels, made without holding the picture.
flat()
{
    local w=$1 h=$2 grey=$3
    shift 3
    local kind=P6 bytes=$((w * h * 3))
    if [[ $grey == grey ]]; then kind=P5 bytes=$((w * h)); fi
    { printf '%s\n%d %d\n255\n' "$kind" "$w" "$h"; head -c "$bytes" </dev/zero | tr '\0' '\200'; } | cjpeg "$@"
}

# claim FILE W H: rewrites the first frame header (SOF0/SOF2) of the JPEG FILE to claim W x H.
claim()
{
    python3 - "$1" "$2" "$3" <<'PY'
import sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = bytearray(open(path, 'rb').read())
i = 2
while i + 9 <= len(data):
    marker, length = data[i + 1], data[i + 2] << 8 | data[i + 3]
    if marker in (0xC0, 0xC1, 0xC2, 0xC9, 0xCA):
        data[i + 5:i + 9] = bytes([h >> 8, h & 255, w >> 8, w & 255])
        break
    i += 2 + length
open(path, 'wb').write(data)
PY
}

flat 16 16 colour -quality 95 >"$SET/tiny.jpg"
cp "$SET/tiny.jpg" "$SET/claims_56321x7789.cr2" && claim "$SET/claims_56321x7789.cr2" 56321 7789
cp "$SET/tiny.jpg" "$SET/claims_65500x24065.cr2" && claim "$SET/claims_65500x24065.cr2" 65500 24065
cp "$SET/tiny.jpg" "$SET/claims_12000x9000.cr2" && claim "$SET/claims_12000x9000.cr2" 12000 9000
flat 16 16 colour -quality 95 -progressive >"$SET/claims_progressive_30000x20000.cr2"
claim "$SET/claims_progressive_30000x20000.cr2" 30000 20000
flat 8000 8000 grey -quality 95 -arithmetic >"$SET/arithmetic_flat_8000x8000.cr2"
head -c 2000000 "$BENCH_INPUT" >"$SET/raw_cut_at_2MB.cr2"
head -c 3000 /dev/urandom >"$SET/noise_3000_bytes.cr2"
flat 14142 14142 colour -quality 95 -optimize >"$SET/honest_flat_200MP.cr2"

echo
printf '%-40s %10s %-14s %10s %10s  %s\n' file bytes path seconds "peak MiB" "result"
worst_t=0 worst_m=0
for f in "$SET"/*.cr2; do
    for path in default 24; do
        args=()
        [[ $path == 24 ]] && args=(--raw-load-as=24)
        rm -f "$OUT"/*
        /usr/bin/time -f '%e %M' -o "$BENCH_WORK/t" "$BENCH_PIXWRIGHT" -i "$f" -o "$OUT" -c jpg -q "${args[@]}" \
            2>"$BENCH_WORK/err" || true
        read -r t m < <(tail -n 1 "$BENCH_WORK/t")
        result=$(if [[ -s $BENCH_WORK/err ]]; then sed 's/^pixwright: [^:]*: //' "$BENCH_WORK/err" | head -n 1; else echo converted; fi)
        printf '%-40s %10s %-14s %10s %10s  %s\n' "$(basename "$f")" "$(stat -c %s "$f")" "$path" "$t" \
            "$(awk -v k="$m" 'BEGIN { printf "%.1f", k / 1024 }')" "$result"
        [[ $(basename "$f") == honest_* ]] && continue
        worst_t=$(awk -v a="$worst_t" -v b="$t" 'BEGIN { print (b > a) ? b : a }')
        ((m > worst_m)) && worst_m=$m
    done
done
echo "note: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
bench_row "(g) hostile files: slowest" "$(bench_fmt_time "$worst_t")" "-" "-" "<= $TIME_LIMIT s" \
    "$(awk -v t="$worst_t" -v l="$TIME_LIMIT" 'BEGIN { print (t <= l) ? "met" : "MISSED" }')"
bench_row "(g) hostile files: largest peak RSS" "$(bench_fmt_mem "$worst_m")" "-" "-" "<= 1 GiB" \
    "$( ((worst_m <= MEM_LIMIT_KIB)) && echo met || echo MISSED)"
echo
bench_table "$BENCH_ROWS"
