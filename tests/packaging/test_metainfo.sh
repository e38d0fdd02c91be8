#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metainfo passes appstreamcli's validation (no network: URLs are not fetched).
set -u
command -v appstreamcli >/dev/null || { echo "appstreamcli is not installed; skipped"; exit 77; }
appstreamcli validate --no-net --no-color "$1"
