#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# palomir-cli's bash completion: each case sets the words as bash splits them (the last is the
# word under the cursor) and compares the offered words, sorted.
set -u
completion=$1
source "$completion" || exit 1

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
cd "$fixture" || exit 1
mkdir fw logs
touch rom.bin setup.txt "with space.bin"

failed=0 passed=0
check()
{
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _palomir_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd '|')
    if [[ $got == "$expected" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: [${COMP_WORDS[*]}] gave '$got', expected '$expected'"
    fi
}

all_commands='devices|doctor|download|execute|find|firmware|read|reset|scan|script|upload|verify|watch|write'
all_files='fw|logs|rom.bin|setup.txt|with space.bin'
check "$all_commands" palomir-cli ''
check 'devices|doctor|download' palomir-cli d
check 'find|firmware' palomir-cli --quiet fi
check '--text|--type|--utf16|--value' palomir-cli find 0x80000 +16 --
check '--text|--type' palomir-cli find 0x80000 +16 --t
check 'u16|u16le' palomir-cli find 0x8000 +16 --value 1 --type u16
check '' palomir-cli find 0x8000 --
check 'u32|u32le' palomir-cli scan 0x8000 0xFFFF u32
check 'changed' palomir-cli scan 0x8000 0xFFFF u32le any inc inc --aligned c
check '--aligned|--interval' palomir-cli scan 0x8000 +16 u8 any --
check '' palomir-cli scan 0x8000 +16 u8 any --interval ''
check '--csv|--duration|--rate|--samples' palomir-cli watch 0x8100:u32le --
check 'max' palomir-cli watch 0x8100:u32le --rate m
check '' palomir-cli watch 0x8100:u32le --samples ''
check 'rom.bin' palomir-cli watch tick --csv ro
check '' palomir-cli watch ''
check 'doctor' palomir-cli --trace t.txt doc
check 'doctor' palomir-cli --simulate = fw doc
check '--sim-faults|--simulate|--simulate=' palomir-cli --si
check '--quiet' palomir-cli --simulate --q
check "$all_files" palomir-cli --trace ''
check 'fw|logs' palomir-cli --simulate = ''
check 'fw' palomir-cli --simulate = f
check 'short-read@' palomir-cli --sim-faults s
check 'flash|ram' palomir-cli firmware ''
check 'ram' palomir-cli --simulate firmware r
check "$all_files" palomir-cli firmware flash ''
check 'rom.bin' palomir-cli firmware ram ro
check '' palomir-cli firmware ram rom.bin ''
check "$all_files" palomir-cli script ''
check 'with space.bin' palomir-cli script w
check '' palomir-cli download 0x80000 ''
check "$all_files" palomir-cli download 0x80000 +16 ''
check "$all_files" palomir-cli upload 0x8000 ''
check 'setup.txt' palomir-cli upload 0x8000 +4 s
check '--verify' palomir-cli upload 0x8000 rom.bin --
check '' palomir-cli verify ''
check "$all_files" palomir-cli verify 0x80000 ''
check '--all' palomir-cli verify 0x80000 rom.bin --
check '--16' palomir-cli write 0x8000 0x1234 --
check '' palomir-cli read 0x80000 ''
check '' palomir-cli doctor ''
# A firmware file name that looks like a command is still the command's argument.
check '' palomir-cli firmware flash doctor ''

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
