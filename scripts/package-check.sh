#!/usr/bin/env bash
# The test command's package step: builds the Debian package, installs it (or unpacks it
# where installing is not possible), runs the installed programs, checks what the package
# holds and removes it again (purged: the machine is left as it was).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/package.sh
deb=$(ls build-pkg/packages/palomir_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"

root=""
installed=no
cleanup()
{
    if [ "$installed" = yes ]; then
        dpkg -P palomir >/dev/null || true
    fi
    if [ -n "$root" ]; then
        rm -rf "$root"
    fi
}
trap cleanup EXIT
# Only root installs, and never over a palomir that was installed before this step.
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' palomir 2>/dev/null | grep -q "install ok installed"; then
    if dpkg -i "$deb"; then
        installed=yes
    else
        dpkg -P palomir >/dev/null 2>&1 || true
    fi
fi
if [ "$installed" = no ]; then
    root=$(mktemp -d)
    dpkg-deb -x "$deb" "$root"
    echo "package unpacked into $root, not installed"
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

bin=$root/usr/bin
clean_env=(env -u PALOMIR_SIMULATOR -u PALOMIR_TRACE -u PALOMIR_SIM_FAULTS -u PALOMIR_SIM_LINK -u PALOMIR_USB_QUEUE -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
check "palomir-cli --version" "$("${clean_env[@]}" "$bin/palomir-cli" --version)" "palomir-cli $version"
check "palomir --version without a display" "$("${clean_env[@]}" "$bin/palomir" --version)" "palomir $version"
check "palomir-cli --simulate read 0x80000 16" "$("${clean_env[@]}" "$bin/palomir-cli" --simulate read 0x80000 16)" \
    "00080000   00 07 0E 15 1C 23 2A 31 - 38 3F 46 4D 54 5B 62 69   .....#*18?FMT[bi"
doctor_exit=0
"${clean_env[@]}" "$bin/palomir-cli" --simulate doctor >/dev/null || doctor_exit=$?
check "palomir-cli --simulate doctor exit code" "$doctor_exit" 0

# The files: in the package, and where installed, on the system.
expected_files="/usr/bin/palomir
/usr/bin/palomir-cli
/usr/lib/udev/rules.d/70-palomir-adapter.rules
/usr/share/applications/palomir.desktop
/usr/share/bash-completion/completions/palomir-cli
/usr/share/doc/palomir/README.md
/usr/share/icons/hicolor/scalable/apps/palomir.svg
/usr/share/man/man1/palomir-cli.1.gz
/usr/share/man/man1/palomir.1.gz
/usr/share/metainfo/org.palomir.Palomir.metainfo.xml
/usr/share/zsh/vendor-completions/_palomir-cli"
check "files in the package" "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $NF); print $NF }' | LC_ALL=C sort)" \
    "$expected_files"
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
check "maintainer scripts" "$(dpkg-deb -I "$deb" | grep -Eo '(postinst|postrm) +[^ ]*$' | awk '{ print $1 }' | paste -sd ' ')" \
    "postinst postrm"
if command -v man >/dev/null; then
    check "installed man pages render without warnings" \
        "$(man --warnings -l "$root/usr/share/man/man1/palomir-cli.1.gz" "$root/usr/share/man/man1/palomir.1.gz" 2>&1 >/dev/null)" ""
fi

if [ "$installed" = yes ]; then
    dpkg -P palomir >/dev/null
    installed=no
    check "removed" "$(ls /usr/bin/palomir-cli /usr/lib/udev/rules.d/70-palomir-adapter.rules 2>/dev/null || true)" ""
fi
echo "package step: $((SECONDS - start)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
