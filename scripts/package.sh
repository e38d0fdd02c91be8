#!/usr/bin/env bash
# Builds the Debian package build-pkg/packages/palomir_<version>_<arch>.deb: installs what is
# missing, makes a Release build of the two programs and runs CPack.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build build-pkg -j"$(nproc)" --target palomir palomir-cli palomir_man_pages
rm -rf build-pkg/packages
(cd build-pkg && cpack -G DEB >/dev/null)
ls build-pkg/packages/palomir_*.deb
