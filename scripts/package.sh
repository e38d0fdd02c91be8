#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages in build-pkg/packages: palomir_<version>_<arch>.deb and, when the
# build installs the Python module, python3-palomir_<version>_<arch>.deb. Installs what is
# missing, makes a Release build with Debian's hardening flags and runs CPack.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Debian's flags (stack protector, fortified functions, read-only relocations, immediate
# binding); without -g, since CPack strips the programs anyway.
flag()
{
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | sed -e 's/\(^\| \)-g\( \|$\)/\1/'
}
cxxflags="$(flag CPPFLAGS) $(flag CXXFLAGS)"
ldflags=$(flag LDFLAGS)
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
# Everything that is installed: the programs, their data, and the Python module where it is built.
cmake --build build-pkg -j"$(nproc)"
rm -rf build-pkg/packages
(cd build-pkg && cpack -G DEB >/dev/null)
ls build-pkg/packages/*.deb
