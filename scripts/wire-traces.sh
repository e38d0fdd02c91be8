#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Records the wire trace of each palomir-cli command on the simulated adapter into OUTDIR,
# one file per command, so two builds can be compared byte for byte (cmp -r / diff -r).
# usage: scripts/wire-traces.sh PALOMIR_CLI OUTDIR
set -u
cli=${1:?usage: wire-traces.sh PALOMIR_CLI OUTDIR}
out=${2:?usage: wire-traces.sh PALOMIR_CLI OUTDIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for i in $(seq 0 299); do printf "\\x$(printf %02x $(( (i * 37 + 11) & 255 )))"; done >"$work/data.bin"
printf '0x400010 0x5A\n0x400011 0xA5\n0x82B6 0x00\n' >"$work/good.script"
printf '0x400010 0x5A\n0x400011\n' >"$work/bad.script"
printf '\x02\x00\x10\x00\x55\xAA' >"$work/fw.bin"

run() {
    local name=$1; shift
    rm -f "$out/$name.trace"
    "$cli" --simulate --quiet --trace "$out/$name.trace" "$@" >"$out/$name.stdout" 2>"$out/$name.stderr"
    echo "exit $?" >>"$out/$name.stdout"
}
run read-rom read 0x80000 64
run read-ram read 0x400000 300
run write-8 write 0x400010 0x5A
run write-16 write 0x400020 0x1234 --16
run write-bad write 0x8000 0x100
run download download 0x80000 +0x2000 "$work/dl.bin"
cp "$work/dl.bin" "$out/download.bin" 2>/dev/null
run upload upload 0x400000 "$work/data.bin"
run upload-verify upload 0x400100 +200 "$work/data.bin" --verify
run verify verify 0x400000 "$work/data.bin"
run script-good script "$work/good.script"
run script-bad script "$work/bad.script"
run firmware-ram firmware ram "$work/fw.bin"
run firmware-flash firmware flash "$work/fw.bin"
run execute execute
run reset reset
PALOMIR_SIM_FAULTS=fail@5 run fault-upload upload 0x400000 "$work/data.bin"
PALOMIR_SIM_FAULTS=timeout@4 run fault-read read 0x400000 300
PALOMIR_SIM_FAULTS=short-read@6 run fault-read-blocks read 0x80000 0x2000
PALOMIR_SIM_FAULTS=fail@4 run fault-script script "$work/good.script"
