#!/usr/bin/env bash
# Runs every whole-process benchmark (or the ones named) and prints one summary table.
#   bash scripts/setup.sh --bench && bash scripts/build.sh && bash bench/run.sh
#   bash bench/run.sh all_cores image_steps      only these (names of bench/*.sh)
# The scripts report; they do not gate: a missed target still exits 0. A benchmark that
# cannot run (a missing tool, a failing command) makes the exit status 1.
# Settings: see bench/lib.sh (BENCH_PIXWRIGHT, BENCH_RUNS_*, BENCH_COPIES, ...).
dir=$(cd "$(dirname "$0")" && pwd)
source "$dir/lib.sh"
bench_require

scripts=("$@")
((${#scripts[@]})) || scripts=(start_up full_decode preview folder all_cores image_steps tone_mapping)
for script in "${scripts[@]}"; do
    [[ -f $dir/${script%.sh}.sh && ${script%.sh} != lib && ${script%.sh} != run ]] \
        || bench_fail "no benchmark $script (start_up, full_decode, preview, folder, all_cores, image_steps, tone_mapping)"
done

summary=$(mktemp "${TMPDIR:-/tmp}/pixwright-bench-summary.XXXXXX")
trap 'rm -f "$summary"' EXIT
export BENCH_SUMMARY=$summary

echo "date:     $(date '+%Y-%m-%d %H:%M %Z')"
echo "machine:  $(nproc) cores ($(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)), $(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
echo "versions: $(dpkg-query -W -f='${Package} ${Version}  ' hyperfine libraw-bin dcraw libjpeg-turbo-progs libfreeimage3 2>/dev/null)"
echo

status=0
for script in "${scripts[@]}"; do
    script=${script%.sh}
    if ! bash "$dir/$script.sh"; then
        echo "bench: $script.sh could not run to its end" >&2
        status=1
    fi
    echo
done

echo "== summary (ratio = the program's figure / the reference's, except the (d) speed-up rows: one worker's time / all cores' time; PIXWRIGHT_JOBS=1: one worker, except the (d) all-cores runs)"
bench_table "$summary"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (other work on this machine makes the figures noisier)"
exit $status
