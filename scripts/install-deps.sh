#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Palomir needs to build and test on Debian 12, skipping what is there.
# The Plot window draws with QCustomPlot; Qt Charts is only for the plot's benchmark, which
# measures both (its CMake files need libqt6opengl6-dev, which qt6-charts-dev omits).
set -euo pipefail
packages=(cmake g++ make pkg-config
          qt6-base-dev qt6-base-dev-tools libqt6test6 qt6-svg-dev libqt6svg6
          libqcustomplot-dev libqcustomplot2.1-qt6
          qt6-charts-dev libqt6opengl6-dev
          libusb-1.0-0-dev umockdev libumockdev-dev fonts-liberation
          xvfb xauth clang libclang-rt-14-dev
          dpkg-dev file man-db appstream zsh lintian
          pybind11-dev python3-dev python3-pytest)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
