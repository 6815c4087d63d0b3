#!/usr/bin/env bash
# The generated manual page, completion, desktop entry and AppStream file: the validators
# pass, and the completion offers what a user expects at each point of a command line.
#   docs_test.sh BUILD-FOLDER
set -uo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

lint=$(mandoc -T lint -W warning "$build/pixwright.1" 2>&1)
[[ -z $lint ]] || fail "mandoc: $lint"
groff_out=$(groff -man -ww -z "$build/pixwright.1" 2>&1)
[[ -z $groff_out ]] || fail "groff: $groff_out"
for option in --jpg-quality --resize-algorithm --wm-text --no-subfolders --raw-load-as; do
    man -l "$build/pixwright.1" 2>/dev/null | grep -q -- "$option" || fail "the manual page lacks $option"
done
man -l "$build/pixwright.1" 2>/dev/null | grep -q 'BOX, BILINEAR' || fail "the manual page lacks the resize words"

desktop-file-validate "$build/applications/pixwright.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$build/metainfo/example.tarnwick.pixwright.metainfo.xml" >"$tmp/as" 2>&1 ||
    fail "appstreamcli: $(cat "$tmp/as")"

# shellcheck source=/dev/null
source "$build/completion/pixwright"
complete_line() {
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
    COMPREPLY=()
    _pixwright 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
mkdir -p "$tmp/shoot/day1"
touch "$tmp/shoot/a.cr2" "$tmp/studio.ini"
expect() {
    local got
    got=$(complete_line "$1")
    [[ $got == "$2" ]] || fail "completing '$1': got '$got', expected '$2'"
}
expect "pixwright --resize-algo" "--resize-algorithm= "
expect "pixwright --resize-algorithm=BI" "BICUBIC BILINEAR "
expect "pixwright --resize-algorithm=bi" "BICUBIC BILINEAR "
expect "pixwright --raw-load-as=" "16 24 48 48HS 8 AUTO "
expect "pixwright -c j" "j2k jng jp2 jpg jxr "
expect "pixwright --conversion=ti" "tiff "
expect "pixwright -o $tmp/shoot/" "$tmp/shoot/day1 "
expect "pixwright -i $tmp/shoot/" "$tmp/shoot/a.cr2 $tmp/shoot/day1 "
expect "pixwright --profile=$tmp/stu" "$tmp/studio.ini "
expect "pixwright --no-sub" "--no-subfolders "

[[ $failures == 0 ]] || exit 1
echo "docs: ok"
