#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every command, option and exit code that palomir-cli --help lists is in the man page and in
# both shell completions, so that a new one is not left undocumented.
set -u
cli=$1 man_page=$2 bash_completion=$3 zsh_completion=$4

help=$("$cli" --help) || { echo "FAIL: $cli --help"; exit 1; }
section()
{
    printf '%s\n' "$help" | awk -v head="$1:" '$0 == head { on = 1; next } on && /^$/ { exit } on'
}
commands=$(section Commands | awk '{ print $1 }')
options=$(section Options | grep -o -- '^ *--[a-z0-9-]*' | tr -d ' ')
codes=$(section 'Exit codes' | awk '$1 ~ /^[0-9]+$/ { print $1 }')
[[ -n $commands && -n $options && -n $codes ]] || { echo "FAIL: cannot read the sections of --help"; exit 1; }

failed=0 passed=0
expect()
{
    if grep -Eq -- "$2" "$3"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $1 is missing from $(basename "$3")"
    fi
}

for cmd in $commands; do
    expect "command $cmd" "^\.BI? \"?$cmd( |\"|$)" "$man_page"
    expect "command $cmd" "-W \"[^\"]*\\<$cmd\\>" "$bash_completion"
    expect "command $cmd" "^ *'$cmd:" "$zsh_completion"
done
for opt in $options; do
    man_opt=${opt//-/\\\\-}
    expect "option $opt" "^\.B[IR]? $man_opt( |\\[|$)" "$man_page"
    expect "option $opt" "-W \"[^\"]*$opt( |=|\")" "$bash_completion"
    expect "option $opt" "'(\\([^)]*\\))?$opt[=\\[]" "$zsh_completion"
done
for code in $codes; do
    expect "exit code $code" "^\.B $code$" "$man_page"
done
# A code kept free is marked so in the man page as well, never given a meaning there.
for code in $(section 'Exit codes' | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^reserved/ { print $1 }'); do
    if grep -A1 "^\.B $code$" "$man_page" | tail -n 1 | grep -q '^Reserved'; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: exit code $code is not marked reserved in $(basename "$man_page")"
    fi
done

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
