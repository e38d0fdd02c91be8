#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A core program links no widget library: palomir-cli and the Python module run where no
# display stack exists.
set -euo pipefail
program="$1"
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if echo "$needed" | grep -E '^libQt6(Widgets|Gui|PrintSupport|Svg)\.'; then
    echo "$program links a widget library"
    exit 1
fi
echo "$program links: $(echo $needed)"
