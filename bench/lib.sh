# Shared set-up and helpers of the whole-process benchmarks; sourced by the bench scripts.
# Settings (environment, all optional):
#   BENCH_PIXWRIGHT    the program to measure (default: build/release/pixwright of this checkout)
#   BENCH_INPUT        the camera raw file (default: the Canon EOS 30D file of rawtran-doc)
#   BENCH_WARMUP       hyperfine warm-up runs of the quick groups (default 1)
#   BENCH_RUNS_A       runs of the full-decode benchmark (default 5)
#   BENCH_RUNS_B       runs of the preview benchmark (default 20)
#   BENCH_RUNS_C_PREVIEW, BENCH_RUNS_C_FULL   runs of the folder benchmarks (defaults 10 and 2)
#   BENCH_COPIES, BENCH_COPIES_SMALL          folder sizes of the folder benchmarks (defaults 40 and 10)
#   BENCH_RUNS_D_PREVIEW, BENCH_RUNS_D_FULL   runs of the all-cores benchmark (defaults 10 and 2)
#   BENCH_JOBS         workers of the all-cores runs (default: the number of cores, nproc)
#   BENCH_RUNS_E       runs of the image-steps benchmark (default 10)
#   BENCH_RUNS_F, BENCH_RUNS_F_STEPS          runs of the 48-bit benchmark and of its library steps (defaults 5 and 3)
#   BENCH_RUNS_G       runs of the start-up benchmark (default 200)
#   BENCH_BASELINE     another build to compare with (instructions.sh, start_up.sh, and the library steps of tone_mapping.sh)
#   BENCH_SUMMARY      a file that collects the summary rows of several scripts (set by run.sh)
set -euo pipefail

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(cd "$BENCH_DIR/.." && pwd)
BENCH_PIXWRIGHT=${BENCH_PIXWRIGHT:-$REPO_DIR/build/release/pixwright}
BENCH_INPUT=${BENCH_INPUT:-/usr/share/doc/rawtran/IMG_5952.CR2}
BENCH_WARMUP=${BENCH_WARMUP:-1}
JPEG_QUALITY=95
# The program's JPEG settings are its defaults (quality 95, no chroma subsampling, baseline);
# they are named on its command line all the same, so both sides certainly write alike.
PIX_JPEG_OPTIONS="--jpg-quality=$JPEG_QUALITY --jpg-chroma=NONE"
# cjpeg: the same quality, every component at 1x1 (4:4:4), baseline (its default).
CJPEG="cjpeg -quality $JPEG_QUALITY -sample 1x1"

bench_fail()
{
    echo "bench: $*" >&2
    exit 2
}

q()
{
    printf '%q' "$1"
}

bench_require()
{
    local tool
    for tool in hyperfine dcraw_emu dcraw cjpeg djpeg; do
        command -v "$tool" >/dev/null \
            || bench_fail "$tool is missing: run 'bash scripts/setup.sh --bench' as root"
    done
    [[ -x /usr/bin/time ]] || bench_fail "GNU time (/usr/bin/time) is missing: run 'bash scripts/setup.sh --bench' as root"
    [[ -x $BENCH_PIXWRIGHT ]] \
        || bench_fail "no program at $BENCH_PIXWRIGHT: run 'bash scripts/build.sh' first (or set BENCH_PIXWRIGHT)"
    [[ -r $BENCH_INPUT ]] || bench_fail "input $BENCH_INPUT is missing: run 'bash scripts/setup.sh --bench' as root"
}

# A private work folder for every output; removed on exit.
bench_init()
{
    bench_require
    BENCH_WORK=$(mktemp -d "${TMPDIR:-/tmp}/pixwright-bench.XXXXXX")
    trap 'rm -rf "$BENCH_WORK"' EXIT
    # One worker (the program converts as many files at once as there are cores unless told
    # otherwise); the all-cores benchmark sets PIXWRIGHT_JOBS on each of its commands.
    export PIXWRIGHT_JOBS=1
    # The program keeps one copy of a version running at a time, with its lock file in
    # XDG_RUNTIME_DIR: a private one keeps other runs on this machine out of the way.
    export XDG_RUNTIME_DIR=$BENCH_WORK/runtime XDG_CONFIG_HOME=$BENCH_WORK/config
    mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
    BENCH_ROWS=$BENCH_WORK/rows
    : >"$BENCH_ROWS"
}

# bench_callgrind_init: the start of the instruction-count scripts: the program, the input and
# valgrind checked, then a work folder removed at exit, one worker, and a runtime and
# configuration folder of the run's own (bench_require's tools are not needed).
bench_callgrind_init()
{
    [[ -x $BENCH_PIXWRIGHT ]] || bench_fail "no program at $BENCH_PIXWRIGHT"
    [[ -r $BENCH_INPUT ]] || bench_fail "input $BENCH_INPUT is missing"
    command -v valgrind >/dev/null || bench_fail "valgrind is missing: run 'bash scripts/setup.sh --bench' as root"
    BENCH_WORK=$(mktemp -d "${TMPDIR:-/tmp}/pixwright-bench.XXXXXX")
    trap 'rm -rf "$BENCH_WORK"' EXIT
    export PIXWRIGHT_JOBS=1 XDG_RUNTIME_DIR=$BENCH_WORK/runtime XDG_CONFIG_HOME=$BENCH_WORK/config
    mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
}

# bench_notes [JOBS_NOTE]: the notes every benchmark prints first; JOBS_NOTE replaces the
# line about PIXWRIGHT_JOBS for a benchmark that sets it itself.
bench_notes()
{
    echo "note: ${1:-PIXWRIGHT_JOBS=1 is set for every command: the figures are for one worker.}"
    echo "note: LibRaw (used by both dcraw_emu and the program) runs some steps with OpenMP threads; OMP_NUM_THREADS=${OMP_NUM_THREADS:-<not set>}."
    echo "note: program: $BENCH_PIXWRIGHT"
    echo "note: input:   $BENCH_INPUT"
    echo "note: load average now: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
}

# bench_hyperfine CSV RUNS WARMUP PREPARE NAME CMD [NAME CMD ...]
# One hyperfine run of all the commands side by side; the figures land in CSV.
bench_hyperfine()
{
    local csv=$1 runs=$2 warmup=$3 prepare=$4
    shift 4
    local args=()
    while (($#)); do
        args+=(--command-name "$1" "$2")
        shift 2
    done
    hyperfine --warmup "$warmup" --runs "$runs" --prepare "$prepare" --export-csv "$csv" "${args[@]}"
}

# bench_hyperfine_each CSV RUNS WARMUP NAME PREPARE CMD [NAME PREPARE CMD ...]
# As bench_hyperfine, with a preparation command of each command's own (hyperfine runs
# each PREPARE before each run of its CMD only), so that each command's last output stays.
bench_hyperfine_each()
{
    local csv=$1 runs=$2 warmup=$3
    shift 3
    local args=()
    while (($#)); do
        args+=(--prepare "$2" --command-name "$1" "$3")
        shift 3
    done
    hyperfine --warmup "$warmup" --runs "$runs" --export-csv "$csv" "${args[@]}"
}

# bench_folder DIR COUNT: makes DIR hold COUNT names of the input file: hard links where the
# file system allows them (the page cache then holds the file once, as for a single-file
# run), copies otherwise. Prints "hard links to" or "copies of".
bench_folder()
{
    local dir=$1 count=$2 stem ext name i
    stem=$(basename "${BENCH_INPUT%.*}")
    ext=${BENCH_INPUT##*.}
    mkdir -p "$dir"
    for ((i = 1; i <= count; i++)); do
        name=$(printf '%s/%s_%02d.%s' "$dir" "$stem" "$i" "$ext")
        ln "$BENCH_INPUT" "$name" 2>/dev/null || cp "$BENCH_INPUT" "$name"
    done
    if [[ $(stat -c %i "$BENCH_INPUT") == $(stat -c %i "$(printf '%s/%s_%02d.%s' "$dir" "$stem" 1 "$ext")") ]]; then
        echo "hard links to"
    else
        echo "copies of"
    fi
}

# bench_rss_max FILE: the largest of the peak resident sizes (KiB) that GNU time appended to
# FILE (-a -o FILE), one per run; lines that are not a number (a status line) are skipped.
bench_rss_max()
{
    awk '/^[0-9]+$/ { n++; if ($1 > m) m = $1 } END { if (n) print m; else print "n/a" }' "$1"
}

# bench_cores_free: how many cores the benchmark gets at this moment: one process of fixed
# busy work (about half a second) per core, all at once; their processor time over the wall
# time. Work in other sessions limits it (the kernel shares the processors between sessions
# before it shares them between the processes of one), so it bounds what any speed-up
# measured now can show.
bench_cores_free()
{
    local n
    n=$(nproc)
    /usr/bin/time -f '%e %U %S' -o "$BENCH_WORK/cores" \
        sh -c "for i in \$(seq $n); do awk 'BEGIN { for (i = 0; i < 20000000; i++) s += i }' & done; wait" \
        || bench_fail "the busy-work probe failed"
    awk '{ printf "%.2f\n", ($1 > 0 ? ($2 + $3) / $1 : 0) }' "$BENCH_WORK/cores"
}

# bench_mean CSV NAME / bench_stddev CSV NAME: seconds
bench_mean()
{
    awk -F, -v n="$2" 'NR > 1 && $1 == n { print $2 }' "$1"
}

bench_stddev()
{
    awk -F, -v n="$2" 'NR > 1 && $1 == n { print $3 }' "$1"
}

# bench_median CSV NAME: the median run, seconds (not moved by one disturbed run)
bench_median()
{
    awk -F, -v n="$2" 'NR > 1 && $1 == n { print $4 }' "$1"
}

# bench_min CSV NAME: the fastest run, seconds (the least disturbed by other work)
bench_min()
{
    awk -F, -v n="$2" 'NR > 1 && $1 == n { print $7 }' "$1"
}

# bench_cpu CSV NAME: mean user + system seconds (all processes of the command)
bench_cpu()
{
    awk -F, -v n="$2" 'NR > 1 && $1 == n { printf "%.6f\n", $5 + $6 }' "$1"
}

# bench_peak STAGE [STAGE ...]: runs the stages as one pipeline, each under GNU time, and
# prints "MAX SUM" of their peak resident sizes in KiB. MAX is what GNU time reports for the
# whole pipeline; SUM bounds what the stages, which run at the same time, hold together.
bench_peak()
{
    local cmd="" i=0 stage
    for stage in "$@"; do
        cmd+="${cmd:+ | }/usr/bin/time -f %M -o $BENCH_WORK/rss.$i $stage"
        i=$((i + 1))
    done
    sh -c "$cmd" || bench_fail "the command failed: $cmd"
    local files=()
    for ((j = 0; j < i; j++)); do
        files+=("$BENCH_WORK/rss.$j")
    done
    # The last line holds the figure (a failing command adds a status line before it).
    for f in "${files[@]}"; do tail -n 1 "$f"; done | awk '{ s += $1; if ($1 > m) m = $1 } END { print m, s }'
}

# bench_jpeg FILE: "WIDTHxHEIGHT MODE SAMPLING TABLES" of a JPEG file, read by djpeg.
bench_jpeg()
{
    djpeg -verbose -verbose -scale 1/8 "$1" 2>&1 >/dev/null | awk '
        /^Define Quantization Table/ { inq = 1; insof = 0; next }
        /^Start Of Frame/ {
            inq = 0; insof = 1
            mode = $4; sub(":", "", mode)
            if (mode == "0xc0") mode = "baseline"; else if (mode == "0xc2") mode = "progressive"; else mode = "sof" mode
            w = $5; sub("width=", "", w); sub(",", "", w)
            h = $6; sub("height=", "", h); sub(",", "", h)
            next
        }
        /^Define|^Start|^End/ { inq = 0; insof = 0 }
        insof && /Component/ { s = $3; sub("h", "", s); sub("v", "", s); samp = samp (samp == "" ? "" : ",") s }
        inq && /^ +[0-9]/ { for (i = 1; i <= NF; i++) { hash = (hash * 31 + $i + 1) % 1000003 } }
        END { printf "%sx%s %s %s tables-%06d\n", w, h, mode, samp, hash }'
}

# bench_check_same LABEL FILE REFERENCE_FILE: prints the facts of both and whether they agree.
bench_check_same()
{
    local a b
    a=$(bench_jpeg "$2")
    b=$(bench_jpeg "$3")
    printf '  %-28s %s\n' "$1" "$a"
    if [[ $a == "$b" ]]; then
        echo "    -> same size, mode, chroma sampling and quantisation tables as the reference"
    else
        echo "    -> WARNING: differs from the reference ($b): the comparison is not like for like"
    fi
}

# bench_ppm JPEG PPM: the JPEG decoded at 1/8 scale to a binary PPM; prints "WIDTH HEADER_BYTES".
bench_ppm()
{
    djpeg -scale 1/8 -pnm -outfile "$2" "$1" || bench_fail "djpeg cannot read $1"
    # djpeg writes a header of three lines: P6, the size, the maximum.
    echo "$(sed -n 2p "$2" | cut -d' ' -f1) $(head -n 3 "$2" | wc -c)"
}

# bench_pixel JPEG X Y: "R G B" of a pixel of the JPEG decoded at 1/8 scale.
bench_pixel()
{
    local ppm=$BENCH_WORK/pixel.ppm w h
    read -r w h < <(bench_ppm "$1" "$ppm")
    od -An -tu1 -v -j $((h + ($3 * w + $2) * 3)) -N 3 "$ppm" | awk '{ print $1, $2, $3 }'
}

# bench_region_diff JPEG_A JPEG_B X0 Y0 X1 Y1: the mean absolute difference (0-255) of the two
# JPEGs, decoded at 1/8 scale, in the rectangle X0..X1, Y0..Y1 (inclusive, 1/8 scale).
bench_region_diff()
{
    local a=$BENCH_WORK/a.ppm b=$BENCH_WORK/b.ppm w h
    read -r w h < <(bench_ppm "$1" "$a")
    bench_ppm "$2" "$b" >/dev/null
    paste <(od -An -tu1 -v -w1 -j "$h" "$a") <(od -An -tu1 -v -w1 -j "$h" "$b") | awk -v w="$w" \
        -v x0="$3" -v y0="$4" -v x1="$5" -v y1="$6" '
        { i = NR - 1; p = int(i / 3); x = p % w; y = int(p / w)
          if (x >= x0 && x <= x1 && y >= y0 && y <= y1) { d = $1 - $2; s += d < 0 ? -d : d; n++ } }
        END { if (n) printf "%.1f\n", s / n; else print "n/a" }'
}

bench_fmt_time()
{
    awk -v s="$1" 'BEGIN { if (s < 1) printf "%.1f ms", s * 1000; else printf "%.3f s", s }'
}

bench_fmt_mem()
{
    awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'
}

bench_ratio()
{
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'
}

# bench_verdict RATIO LIMIT: met when RATIO <= LIMIT
bench_verdict()
{
    awk -v r="$1" -v l="$2" 'BEGIN { print (r != "n/a" && r + 0 <= l + 0) ? "met" : "MISSED" }'
}

# bench_verdict_min RATIO LIMIT: met when RATIO >= LIMIT (a speed-up)
bench_verdict_min()
{
    awk -v r="$1" -v l="$2" 'BEGIN { print (r != "n/a" && r + 0 >= l + 0) ? "met" : "MISSED" }'
}

# bench_row BENCHMARK PIXWRIGHT REFERENCE RATIO TARGET RESULT
bench_row()
{
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$BENCH_ROWS"
    if [[ -n ${BENCH_SUMMARY:-} ]]; then
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$BENCH_SUMMARY"
    fi
}

# bench_table ROWS_FILE: the summary table (ratio = the program's figure / the reference's)
bench_table()
{
    awk -F'\t' '
        BEGIN { fmt = "%-44s %-18s %-40s %-6s %-8s %s\n"
                printf fmt, "benchmark", "pixwright", "reference", "ratio", "target", "result"
                printf fmt, "---------", "---------", "---------", "-----", "------", "------" }
        { printf fmt, $1, $2, $3, $4, $5, $6 }' "$1"
}
