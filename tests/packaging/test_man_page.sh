#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A man page renders with man-db and groff without a single warning.
set -u
page=$1
command -v man >/dev/null || { echo "man is not installed; skipped"; exit 77; }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
MANWIDTH=80 man --warnings -l "$page" >"$out" 2>"$err"
rc=$?
if [[ $rc -ne 0 || -s $err ]]; then
    echo "FAIL: man --warnings -l $page (exit $rc):"
    cat "$err"
    exit 1
fi
grep -q '^NAME' "$out" || { echo "FAIL: $page renders without a NAME section"; exit 1; }
echo "$(basename "$page"): no warnings"
