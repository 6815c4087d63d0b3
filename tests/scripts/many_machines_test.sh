#!/usr/bin/env bash
# scripts/many-machines.sh on two copies of this machine: a folder of mixed files split
# into two shards gives the same outputs, byte for byte, as one run over the same files;
# the damaged file is named in the gathered report; a rerun runs only the failed shard.
#   many_machines_test.sh PIXWRIGHT MANY-MACHINES-SCRIPT
set -uo pipefail
exe=$1 script=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$tmp/in/a" "$tmp/in/b" "$tmp/single" "$tmp/multi"
for i in 1 2 3 4 5; do
    convert -size "$((30 + i))x20" "xc:rgb($((i * 40)),90,20)" "jpeg:$tmp/in/a/p$i.cr2"
done
convert -size 24x24 gradient:red-blue "jpeg:$tmp/in/b/q.nef"
head -c 3000 /dev/urandom >"$tmp/in/b/damaged.nef"
[[ -f /usr/share/doc/rawtran/IMG_5952.CR2 ]] && cp /usr/share/doc/rawtran/IMG_5952.CR2 "$tmp/in/b/"

# Bare pixels from a header past the file's end: the noise cannot be read as a picture.
options=(-c png --raw-load-as=8 --raw-header-size=1048576)
find "$tmp/in" -type f | sort >"$tmp/all.lst"
XDG_RUNTIME_DIR=$(mktemp -d -p "$tmp") "$exe" -q -i "$tmp/all.lst" -o "$tmp/single" "${options[@]}" 2>/dev/null
[[ $? == 1 ]] || fail "the single run should fail for the damaged file"

bash "$script" --sshlogin 2/: --shards 2 --work "$tmp/work" --program "$exe" "$tmp/in" \
    -- -o "$tmp/multi" "${options[@]}" >"$tmp/report"
status=$?
cat "$tmp/report"
[[ $status == 1 ]] || fail "status $status, expected 1 for the shard with the damaged file"
grep -q "damaged.nef: cannot be read as a picture" "$tmp/report" || fail "the damaged file is not in the report"
[[ $(grep -c 'status 0$' "$tmp/report") == 1 ]] || fail "one shard should have ended with 0"
diff -r "$tmp/single" "$tmp/multi" || fail "the shards' outputs differ from the single run's"
[[ $(ls "$tmp/multi" | wc -l) -ge 6 ]] || fail "too few outputs"

# The rerun runs the failed shard only.
runs=$(($(wc -l <"$tmp/work/joblog") - 1))
[[ $runs == 2 ]] || fail "$runs shards ran, expected 2"
bash "$script" --sshlogin 2/: --work "$tmp/work" --program "$exe" "$tmp/in" -- -o "$tmp/multi" "${options[@]}" >/dev/null
rerun=$(($(wc -l <"$tmp/work/joblog") - 1))
[[ $rerun == 3 ]] || fail "the rerun ran $((rerun - runs)) shards, expected 1"
echo "many-machines: ok"
