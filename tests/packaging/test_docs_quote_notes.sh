#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The notes and the verdict palomir-cli prints about a result are quoted in the README and in
# the man page word for word: each is produced here by the program itself, on the simulator.
set -u
cli=$1 man_page=$2 readme=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 16 bytes over 0x82B6 and 0x82BE of a 1,024-byte file that holds 0x4E and 0x00 there.
{ head -c 6 /dev/zero; printf N; head -c 1017 /dev/zero; } >"$tmp/upload.bin"
"$cli" --simulate --quiet upload 0x82B0 +16 "$tmp/upload.bin" --verify 2>"$tmp/err" >/dev/null
# A script one byte over the limit, made sparse.
truncate -s $((64 * 1024 * 1024 + 1)) "$tmp/script.txt"
"$cli" --simulate --quiet script "$tmp/script.txt" 2>>"$tmp/err" >/dev/null

mapfile -t quoted < <(grep -E '^(note: |identical \()' "$tmp/err")
if [[ ${#quoted[@]} -ne 4 ]]; then
    echo "FAIL: expected three notes and a verdict from palomir-cli, got:"
    cat "$tmp/err"
    exit 1
fi
failed=0
for line in "${quoted[@]}"; do
    for doc in "$readme" "$man_page"; do
        if ! grep -Fq -- "$line" "$doc"; then
            failed=$((failed + 1))
            echo "FAIL: $(basename "$doc") does not quote: $line"
        fi
    done
done
echo "${#quoted[@]} texts, $failed missing"
[[ $failed -eq 0 ]]
