#!/usr/bin/env bash
# Converts one large input on many machines with GNU parallel: splits the files into
# shard list files, runs one copy of pixwright per host on each shard (every copy uses
# all the cores of its host), and gathers each shard's exit status and standard error
# into one report. A rerun with the same work folder converts only the shards that did
# not end with status 0.
#
#   scripts/many-machines.sh [--hosts FILE | --sshlogin LOGIN ...] [--shards N]
#       [--work DIR] [--program PATH] [--split-only] INPUT -- PIXWRIGHT-OPTIONS...
#
#   INPUT           a folder (its files, with all subfolders, in name order) or a list
#                   file (one path per line)
#   --hosts FILE    GNU parallel's --sshloginfile: one host per line (":" is this one)
#   --sshlogin L    a host for GNU parallel's --sshlogin (may be repeated); "2/:" is this
#                   machine with two copies at once
#   --shards N      the number of shards (default: 4 per host)
#   --work DIR      shard lists, logs and the report (default ./pixwright-shards); on
#                   storage that every host sees, as are the inputs and the output folder
#   --program PATH  pixwright on the hosts (default: pixwright)
#   --split-only    write the shard lists and stop (for a Slurm job array, see
#                   scripts/slurm/pixwright-shards.sbatch)
#
# Each shard is a list file, so outputs go to the -o folder without subfolders; names must
# not depend on %n%, which counts per shard (or give each shard its own output folder).
# Exit status: 0 when every shard ended with 0, 1 otherwise, 2 for wrong parameters.
set -euo pipefail

hosts_file="" logins=() shards="" work="pixwright-shards" program="pixwright" split_only=0 input=""
while [[ $# -gt 0 ]]; do
    case $1 in
    --hosts) hosts_file=$2; shift 2 ;;
    --sshlogin) logins+=("$2"); shift 2 ;;
    --shards) shards=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --split-only) split_only=1; shift ;;
    --) shift; break ;;
    -*) echo "many-machines: unknown parameter $1" >&2; exit 2 ;;
    *) input=$1; shift ;;
    esac
done
options=("$@")
if [[ -z $input || ! -e $input ]]; then
    echo "many-machines: give a folder or list file to convert" >&2
    exit 2
fi
host_args=()
host_count=1
if [[ -n $hosts_file ]]; then
    host_args=(--sshloginfile "$hosts_file")
    host_count=$(grep -cv '^[[:space:]]*\(#\|$\)' "$hosts_file" || true)
fi
for login in "${logins[@]}"; do
    host_args+=(--sshlogin "$login")
done
[[ ${#logins[@]} -gt 0 ]] && host_count=${#logins[@]}
[[ ${#host_args[@]} -gt 0 ]] || host_args=(--sshlogin :)
[[ -n $shards ]] || shards=$((4 * (host_count > 0 ? host_count : 1)))
if ! [[ $shards =~ ^[1-9][0-9]*$ ]]; then
    echo "many-machines: --shards takes a positive number" >&2
    exit 2
fi

mkdir -p "$work"
work=$(cd "$work" && pwd)

# The shard lists are written once; a rerun keeps them, so each shard keeps its files.
if ! compgen -G "$work/shard-*.lst" >/dev/null; then
    all="$work/all.lst"
    if [[ -d $input ]]; then
        (cd "$input" && find "$PWD" -type f -print0 | LC_ALL=C sort -z | tr '\0' '\n') >"$all"
    else
        (cd "$(dirname "$input")" && sed 's/\r$//' "$(basename "$input")" |
            while IFS= read -r line; do
                [[ -z $line ]] && continue
                [[ $line == /* ]] && printf '%s\n' "$line" || printf '%s/%s\n' "$PWD" "$line"
            done) >"$all"
    fi
    if grep -q $'\r' "$all"; then
        echo "many-machines: a path holds a line break" >&2
        exit 2
    fi
    # Contiguous runs of the list, so each shard keeps the order of the names.
    (cd "$work" && split -n "l/$shards" -d -a 3 --additional-suffix=.lst "$all" shard-)
    # A shard that got no line is not run.
    find "$work" -name 'shard-*.lst' -empty -delete
fi
[[ $split_only -eq 1 ]] && { ls "$work"/shard-*.lst; exit 0; }

# The shards still to run: those without a status of 0 from an earlier run.
todo=()
for list in "$work"/shard-*.lst; do
    name=$(basename "$list" .lst)
    [[ -f $work/$name.status && $(cat "$work/$name.status") == 0 ]] || todo+=("$name")
done

if [[ ${#todo[@]} -gt 0 ]]; then
    # Each copy has a lock folder of its own, so several copies may share a host.
    job='name={1}; dir={2}; lock=$(mktemp -d); '
    job+='XDG_RUNTIME_DIR=$lock {3} -q -i "$dir/$name.lst" '"${options[*]@Q}"' >"$dir/$name.out" 2>"$dir/$name.err"; '
    job+='status=$?; rm -rf "$lock"; echo $status >"$dir/$name.status"; exit $status'
    printf '%s\n' "${todo[@]}" |
        parallel "${host_args[@]}" -j1 --joblog "$work/joblog.last" \
            "$job" :::: - ::: "$work" ::: "$program" >/dev/null || true
    # GNU parallel's job log of every run, one line per shard run (host, exit value).
    [[ -f $work/joblog ]] || head -n 1 "$work/joblog.last" >"$work/joblog"
    tail -n +2 "$work/joblog.last" >>"$work/joblog"
fi

# The report: one block per shard, in shard order.
failed=0
: >"$work/report.txt"
for list in "$work"/shard-*.lst; do
    name=$(basename "$list" .lst)
    files=$(wc -l <"$list")
    host=$(awk -F'\t' -v n="$name" 'index($9, n) {h = $2} END {print h}' "$work/joblog" 2>/dev/null || true)
    if [[ -f $work/$name.status ]]; then
        status=$(cat "$work/$name.status")
    else
        status="none (the host did not run it)"
    fi
    [[ $status == 0 ]] || failed=1
    printf '%s: %s files, host %s, status %s\n' "$name" "$files" "${host:-?}" "$status" >>"$work/report.txt"
    if [[ -f $work/$name.err ]]; then
        sed 's/^/    /' "$work/$name.err" >>"$work/report.txt"
    fi
done
cat "$work/report.txt"
exit $failed
