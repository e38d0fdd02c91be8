#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The test command's package step: builds the Debian packages, checks them with lintian,
# installs them (or unpacks them where installing is not possible), runs the installed
# programs, checks what the packages hold and removes them again (purged: the machine is
# left as it was).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/package.sh
deb=$(ls build-pkg/packages/palomir_*.deb)
pydeb=$(ls build-pkg/packages/python3-palomir_*.deb 2>/dev/null || true)
debs=("$deb")
packages=(palomir)
if [ -n "$pydeb" ]; then
    debs+=("$pydeb")
    packages+=(python3-palomir)
fi
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}  # the programs' own version, without the Debian revision
for d in "${debs[@]}"; do
    echo "package: $d ($(du -k "$d" | cut -f1) KiB)"
done

root=""
trees=""
installed=no
cleanup()
{
    if [ "$installed" = yes ]; then
        dpkg -P "${packages[@]}" >/dev/null || true
    fi
    if [ -n "$root" ]; then
        rm -rf "$root"
    fi
    if [ -n "$trees" ]; then
        rm -rf "$trees"
    fi
}
trap cleanup EXIT
# Only root installs, and never over a palomir that was installed before this step.
already=no
for p in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        already=yes
    fi
done
if [ "$(id -u)" -eq 0 ] && [ "$already" = no ]; then
    if dpkg -i "${debs[@]}"; then
        installed=yes
    else
        dpkg -P "${packages[@]}" >/dev/null 2>&1 || true
    fi
fi
if [ "$installed" = no ]; then
    root=$(mktemp -d)
    for d in "${debs[@]}"; do
        dpkg-deb -x "$d" "$root"
    done
    echo "packages unpacked into $root, not installed"
fi

failed=0 passed=0
check()
{
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL: %s\n  got:      %s\n  expected: %s\n' "$1" "$2" "$3"
    fi
}
# The files of a package, without its folders.
contents()
{
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $NF); print $NF }' | LC_ALL=C sort
}

# lintian: no error and no warning, but for the overrides the packages install, each of which
# gives its reason in a comment line right above it.
trees=$(mktemp -d)
for d in "${debs[@]}"; do
    name=$(dpkg-deb -f "$d" Package)
    lintian_out=$(lintian --fail-on error,warning --no-tag-display-limit "$d" 2>&1) && lintian_exit=0 || lintian_exit=$?
    check "lintian $name: exit code" "$lintian_exit" 0
    if [ "$lintian_exit" -ne 0 ]; then
        printf '%s\n' "$lintian_out"
    fi
    dpkg-deb -x "$d" "$trees/$name"
    unexplained=""
    if [ -d "$trees/$name/usr/share/lintian/overrides" ]; then
        unexplained=$(find "$trees/$name/usr/share/lintian/overrides" -type f -exec awk '
            /^[[:space:]]*$/ { reason = 0; next }
            /^#/ { reason = 1; next }
            !reason { print FILENAME ": " $0 }
            { reason = 0 }' {} + | sed "s|$trees/$name||")
    fi
    check "lintian overrides of $name each give a reason" "${unexplained:-all do}" "all do"
done
# The metainfo's launchable is the desktop file the package installs, and both are valid.
if command -v appstreamcli >/dev/null; then
    appstream_exit=0
    appstreamcli validate-tree --no-net --no-color "$trees/palomir" >/dev/null 2>&1 || appstream_exit=$?
    if [ "$appstream_exit" -ne 0 ]; then
        appstreamcli validate-tree --no-net --no-color "$trees/palomir" || true
    fi
    check "appstreamcli validate-tree of palomir's files" "$appstream_exit" 0
fi
rm -rf "$trees"
trees=""

bin=$root/usr/bin
clean_env=(env -u PALOMIR_SIMULATOR -u PALOMIR_TRACE -u PALOMIR_SIM_FAULTS -u PALOMIR_SIM_LINK -u PALOMIR_USB_QUEUE -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
check "palomir-cli --version" "$("${clean_env[@]}" "$bin/palomir-cli" --version)" "palomir-cli $upstream"
check "palomir --version without a display" "$("${clean_env[@]}" "$bin/palomir" --version)" "palomir $upstream"
rom_line="00080000   00 07 0E 15 1C 23 2A 31 - 38 3F 46 4D 54 5B 62 69   .....#*18?FMT[bi"
check "palomir-cli --simulate read 0x80000 16" "$("${clean_env[@]}" "$bin/palomir-cli" --simulate read 0x80000 16)" "$rom_line"
doctor_exit=0
"${clean_env[@]}" "$bin/palomir-cli" --simulate doctor >/dev/null || doctor_exit=$?
check "palomir-cli --simulate doctor exit code" "$doctor_exit" 0

# The files: in the package, and where installed, on the system.
expected_files="/usr/bin/palomir
/usr/bin/palomir-cli
/usr/lib/udev/rules.d/70-palomir-adapter.rules
/usr/share/applications/org.palomir.Palomir.desktop
/usr/share/bash-completion/completions/palomir-cli
/usr/share/doc/palomir/README.md
/usr/share/doc/palomir/changelog.Debian.gz
/usr/share/doc/palomir/copyright
/usr/share/icons/hicolor/scalable/apps/palomir.svg
/usr/share/lintian/overrides/palomir
/usr/share/man/man1/palomir-cli.1.gz
/usr/share/man/man1/palomir.1.gz
/usr/share/metainfo/org.palomir.Palomir.metainfo.xml
/usr/share/zsh/vendor-completions/_palomir-cli"
check "files in the package" "$(contents "$deb")" "$expected_files"
if [ "$installed" = yes ]; then
    listed=$(dpkg -L palomir | LC_ALL=C sort)
    missing=""
    for f in $expected_files; do
        if ! printf '%s\n' "$listed" | grep -qx "$f" || [ ! -e "$f" ]; then
            missing="$missing $f"
        fi
    done
    check "installed files (dpkg -L)" "${missing:-none missing}" "none missing"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6core6 libqt6widgets6 libusb-1.0-0; do
    case ", $depends" in
        *", $lib "* | *", $lib,"* | *", $lib") check "Depends names $lib" yes yes ;;
        *) check "Depends names $lib" "$depends" "$lib among them" ;;
    esac
done
check "palomir's section" "$(dpkg-deb -f "$deb" Section)" electronics
check "maintainer scripts" "$(dpkg-deb -I "$deb" | grep -Eo '(postinst|postrm) +[^ ]*$' | awk '{ print $1 }' | paste -sd ' ')" \
    "postinst postrm"
check "changelog's version" "$(zcat "$root/usr/share/doc/palomir/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version)" "$version"
if command -v man >/dev/null; then
    check "installed man pages render without warnings" \
        "$(man --warnings -l "$root/usr/share/man/man1/palomir-cli.1.gz" "$root/usr/share/man/man1/palomir.1.gz" 2>&1 >/dev/null)" ""
fi

# The Python module's package, where the build makes one.
if [ -n "$pydeb" ]; then
    check "python3-palomir's version" "$(dpkg-deb -f "$pydeb" Version)" "$version"
    check "python3-palomir's section" "$(dpkg-deb -f "$pydeb" Section)" python
    check "python3-palomir's documents" "$(contents "$pydeb" | grep '^/usr/share/doc/' | paste -sd ' ')" \
        "/usr/share/doc/python3-palomir/changelog.Debian.gz /usr/share/doc/python3-palomir/copyright"
    # Debian's interpreter, which the package is for (not another python3 on the PATH).
    py=python3
    [ -x /usr/bin/python3 ] && py=/usr/bin/python3
    python=$("$py" -c 'import sys; print("%d.%d %d.%d" % (sys.version_info[0], sys.version_info[1], sys.version_info[0], sys.version_info[1] + 1))')
    check "python3-palomir depends on this Python" \
        "$(dpkg-deb -f "$pydeb" Depends | grep -o "python3 (>= ${python% *}), python3 (<< ${python#* })" || true)" \
        "python3 (>= ${python% *}), python3 (<< ${python#* })"
    pypath=()
    if [ "$installed" = no ]; then
        pypath=(PYTHONPATH="$root/usr/lib/python3/dist-packages")
    fi
    check "the installed module reads what palomir-cli --simulate read shows" \
        "$(cd / && "${clean_env[@]}" "${pypath[@]}" $py -c 'import palomir; a = palomir.open(simulate=True); print(a.read(0x80000, 16).hex())')" \
        00070e151c232a31383f464d545b6269
fi

if [ "$installed" = yes ]; then
    dpkg -P "${packages[@]}" >/dev/null
    installed=no
    check "removed" "$(ls /usr/bin/palomir-cli /usr/lib/udev/rules.d/70-palomir-adapter.rules 2>/dev/null || true)" ""
fi
echo "package step: $((SECONDS - start)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
