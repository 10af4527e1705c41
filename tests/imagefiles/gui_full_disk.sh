#!/bin/bash
# Runs a GUI test program of the Windows build on a full disk: a 2 MiB tmpfs
# holding paged.s9 (an S-record file of whole pages whose rewrite with 640
# pixels is one byte longer), filled to its last page. The program finds the
# folder in QVD_FULL_DISK_DIR. Afterwards the image must be as it was, with
# its time, and nothing may lie beside it that was not there before.
# Usage: gui_full_disk.sh WORKDIR [EMULATOR...] PROGRAM
#   (with an emulator, Wine: the program's windows are left unmanaged first)
# Where no tmpfs can be mounted, says SKIP and succeeds.
set -u
work="$1"; shift
program=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
# A run stopped half-way may have left its disks mounted.
if [ -d "$work" ]; then
  findmnt -rn -o TARGET | grep -F "$(cd "$work" && pwd)/" | while read -r m; do umount -l "$m"; done
fi
rm -rf "$work"; mkdir -p "$work"
work="$(cd "$work" && pwd)"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

disk="$work/disk"
mkdir -p "$disk"
if ! mount -t tmpfs -o size=2m tmpfs "$disk" 2>"$work/mount.err"; then
  echo "SKIP: no tmpfs can be mounted here ($(head -1 "$work/mount.err"))"
  exit 0
fi
trap 'umount -l "$disk" 2>/dev/null' EXIT
trap "exit 1" INT TERM

# The image makers of file_faults.sh.
python3 "$here/fault_images.py" paged-srec "$disk/paged.s9" 60000 3000 ||
  { echo "FAIL: the image makers could not be taken from file_faults.sh"; exit 1; }
[ $(($(stat -c %s "$disk/paged.s9") % 4096)) = 0 ] || fail "setup: paged.s9 is not made of whole pages"
touch -d '2001-02-03 04:05:06.789' "$disk/paged.s9"
dd if=/dev/zero of="$disk/fill" bs=4k count=1024 2>/dev/null
sync
[ "$(df --output=avail "$disk" | tail -1 | tr -d ' ')" = 0 ] || echo "note: $disk is not quite full"
cp "$disk/paged.s9" "$work/paged.s9.before"
time_before="$(stat -c '%Y %y' "$disk/paged.s9")"
names_before="$(ls -a "$disk")"

if [ ${#program[@]} -gt 1 ]; then
  # Without a window manager Wine waits two seconds for one whenever a
  # captioned window goes away; unmanaged windows spare that. Nothing of a
  # Wine server this may start keeps the test's output open.
  timeout 60 "${program[@]:0:${#program[@]}-1}" reg add \
    "HKCU\\Software\\Wine\\AppDefaults\\$(basename "${program[-1]}")\\X11 Driver" /v Managed /d N /f \
    </dev/null >/dev/null 2>&1 || echo "note: the program's windows could not be left unmanaged"
fi
QVD_FULL_DISK_DIR="$disk" timeout 240 "${program[@]}"
status=$?
[ $status = 0 ] || fail "the test program: exit $status"
cmp -s "$disk/paged.s9" "$work/paged.s9.before" || fail "paged.s9 changed: $(stat -c %s "$disk/paged.s9") bytes"
[ "$(stat -c '%Y %y' "$disk/paged.s9")" = "$time_before" ] || fail "paged.s9 has a new time $(stat -c %y "$disk/paged.s9")"
[ "$(ls -a "$disk")" = "$names_before" ] || fail "the disk holds $(ls -a "$disk" | tr '\n' ' '), before: $(echo "$names_before" | tr '\n' ' ')"
exit $((failures > 0))
