#!/bin/bash
# The packages as a user gets them, run by scripts/full-checks.sh after both
# trees are built (as root, or with sudo, for dpkg):
# 1. each tree's packages made with cpack; each Debian package passes
#    lintian without an error;
# 2. 62811cli_*.deb installed with dpkg -i: the programs, page, completion
#    and panels where Debian keeps them, 62811cli --version, panels reading
#    /usr/share/62811cfg/PANELS.DEF and a write on a fixture run from the
#    installed path; then purged, leaving none of its files;
# 3. the zip, with SHA256SUMS, downloaded into a fresh folder: the sums
#    verified, unpacked, its files and their line ends, the Windows
#    programs' imports, and 62811cli.exe and 62811CFG.exe run from there
#    under Wine (62811CFG.exe started and closed, both reading the
#    PANELS.DEF beside them);
# 4. when the Windows tree made it, 62811cfg_*.deb installed: the launcher
#    starts the installed program in a fresh home, it is closed; the type
#    of S-record images is in the desktop's database (shared-mime-info's
#    trigger, no maintainer script of ours) and xdg-mime tells a .s9 file
#    by it; the package purged leaving nothing, the type gone with it.
# Usage: package_checks.sh [ROOT]
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
native="$root/build/native"
win32="$root/build/win32"
version=2.0.0
work="$(mktemp -d)"
failures=0
fail() { echo "package checks: FAILED: $*"; failures=$((failures + 1)); }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

. "$root/scripts/wine-env.sh"
qvd_display
# A package this run installed is purged again whatever happens.
installed=()
cleanup() {
  local package
  for package in "${installed[@]}"; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
      $sudo dpkg --purge "$package" >/dev/null 2>&1
    fi
  done
  qvd_display_stop
  rm -rf "$work"
}
trap cleanup EXIT

# ends_with_0 PID WHAT: the program started as PID, whose window was just
# closed, ends within 30 s with status 0 (else it is stopped).
ends_with_0() {
  local i status=0
  for ((i = 0; i < 60; i++)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$1" 2>/dev/null; then
    fail "$2 did not end after its window was closed"
    kill "$1" 2>/dev/null
  else
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "$2 ended with status $status"
  fi
}

# running_program PID: PID or one of its children runs 62811CFG.exe under Wine.
running_program() {
  local pid
  for pid in "$1" $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
    { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -q '62811CFG\.exe' && return 0
  done
  return 1
}

# --- 1. the packages made, lintian ------------------------------------------------
for tree in "$native" "$win32"; do
  rm -rf "$tree/packages"
  cmake --build "$tree" --target package >"$work/cpack.log" 2>&1 ||
    { fail "cpack in $tree"; sed 's/^/  /' "$work/cpack.log"; }
done
cli_deb="$native/packages/62811cli_${version}-1_amd64.deb"
gui_deb="$win32/packages/62811cfg_${version}-1_all.deb"
zip="$win32/packages/62811cfg-${version}-win32.zip"
for file in "$cli_deb" "$zip" "$native/packages/SHA256SUMS" "$win32/packages/SHA256SUMS"; do
  [ -f "$file" ] || fail "cpack made no $file"
done
for deb in "$cli_deb" "$gui_deb"; do
  [ -f "$deb" ] || continue
  echo "package checks: $(basename "$deb"), $(stat -c %s "$deb") bytes; lintian:"
  lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' | sed 's/^/  /'
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian finds errors in $(basename "$deb")"
done

# --- 2. 62811cli_*.deb installed, used and purged ------------------------------------
check_cli_deb() {
  if dpkg-query -W -f='${Status}' 62811cli 2>/dev/null | grep -q 'ok installed'; then
    fail "62811cli is installed on this machine already: the check installs and purges it"
    return
  fi
  [ "$(dpkg-deb -f "$cli_deb" Package Version Architecture Section Priority | tr '\n' ' ')" = \
    "Package: 62811cli Version: ${version}-1 Architecture: amd64 Section: electronics Priority: optional " ] ||
    fail "62811cli_*.deb: control fields are $(dpkg-deb -f "$cli_deb" Package Version Architecture Section)"
  dpkg-deb -f "$cli_deb" Depends | grep -q '^libc6 (>= ' ||
    fail "62811cli_*.deb does not depend on libc6 (dpkg-shlibdeps): $(dpkg-deb -f "$cli_deb" Depends)"
  installed+=(62811cli)
  $sudo dpkg -i "$cli_deb" >"$work/dpkg.log" 2>&1 ||
    { fail "dpkg -i $(basename "$cli_deb")"; sed 's/^/  /' "$work/dpkg.log"; return; }
  dpkg-query -L 62811cli >"$work/cli-files.txt"
  for file in /usr/bin/62811cli /usr/share/62811cfg/PANELS.DEF /usr/share/man/man1/62811cli.1.gz \
              /usr/share/bash-completion/completions/62811cli /usr/share/doc/62811cli/copyright \
              /usr/share/doc/62811cli/changelog.Debian.gz; do
    [ -f "$file" ] && grep -qx "$file" "$work/cli-files.txt" || fail "the package did not install $file"
  done
  readelf -S /usr/bin/62811cli | grep -q '\.symtab' && fail "/usr/bin/62811cli is not stripped"
  cmp -s /usr/share/62811cfg/PANELS.DEF "$root/data/PANELS.DEF" || fail "the installed PANELS.DEF is not ours"
  grep -qx 'License: Expat' /usr/share/doc/62811cli/copyright ||
    fail "the copyright file does not name the licence"
  [ "$(man -w 62811cli 2>/dev/null)" = /usr/share/man/man1/62811cli.1.gz ] || fail "man does not find 62811cli(1)"

  # Run as a user runs it: found on PATH, from a folder of its own.
  mkdir -p "$work/user"
  cp "$root/tests/imagefiles/fixtures/hal-m68k.elf" "$work/user/board.elf"
  cd "$work/user" || return
  [ "$(command -v 62811cli)" = /usr/bin/62811cli ] || fail "62811cli on PATH is $(command -v 62811cli)"
  [ "$(62811cli --version)" = "62811cli 2.00 (Build 10)" ] || fail "62811cli --version: $(62811cli --version)"
  62811cli panels >"$work/panels.txt" 2>"$work/panels.err" || fail "62811cli panels exited $?"
  grep -q '^  0  ' "$work/panels.txt" || fail "the installed 62811cli lists no panel"
  [ "$(cat "$work/panels.err")" = "62811cli: read /usr/share/62811cfg/PANELS.DEF" ] ||
    { fail "62811cli panels: standard error is"; sed 's/^/  /' "$work/panels.err"; }
  [ "$(62811cli write -i board.elf -s panel_width=640 -s panel_height=480)" = \
    'Configuration data saved in file "board.elf".' ] || fail "62811cli write on board.elf"
  [ "$(62811cli get -i board.elf panel_width panel_height | tr '\n' ' ')" = "640 480 " ] ||
    fail "the written board.elf reads $(62811cli get -i board.elf panel_width panel_height | tr '\n' ' ')"
  cmp -s board.elf "$root/tests/imagefiles/fixtures/hal-m68k.elf" && fail "62811cli write left board.elf as it was"
  cd "$root" || return

  $sudo dpkg --purge 62811cli >"$work/dpkg.log" 2>&1 ||
    { fail "dpkg --purge 62811cli"; sed 's/^/  /' "$work/dpkg.log"; }
  ! dpkg-query -W -f='${Status}' 62811cli 2>/dev/null | grep -q 'installed' || fail "62811cli is still installed"
  while read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ]; then
      # Folders the package made for itself go with it; /usr/share/man and the like stay.
      case "$path" in /usr/share/62811cfg | /usr/share/doc/62811cli) fail "purge left $path" ;; esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
      fail "purge left $path"
    fi
  done <"$work/cli-files.txt"
}
[ -f "$cli_deb" ] && check_cli_deb
[ $failures -eq 0 ] && echo "package checks: 62811cli package installed, run and purged"

# --- 3. the zip in a fresh folder, under Wine -------------------------------------------
check_zip() {
  local download="$work/download" unpacked
  mkdir -p "$download"
  cp "$zip" "$win32/packages/SHA256SUMS" "$download/"
  (cd "$download" && sha256sum --ignore-missing --strict -c SHA256SUMS) >"$work/sums.txt" 2>&1 &&
    grep -qx "$(basename "$zip"): OK" "$work/sums.txt" ||
    { fail "SHA256SUMS does not verify the zip"; sed 's/^/  /' "$work/sums.txt"; }
  (cd "$download" && cmake -E tar xf "$(basename "$zip")") || { fail "the zip does not unpack"; return; }
  unpacked="$download/62811cfg-${version}-win32"
  [ "$(cd "$download" && find . -path ./SHA256SUMS -prune -o -path "./$(basename "$zip")" -prune -o -print | sort)" = \
    "$(printf '%s\n' . "./62811cfg-${version}-win32" "./62811cfg-${version}-win32/62811CFG.exe" \
                   "./62811cfg-${version}-win32/62811cli.exe" "./62811cfg-${version}-win32/LICENSE.txt" \
                   "./62811cfg-${version}-win32/PANELS.DEF" "./62811cfg-${version}-win32/README.txt")" ] ||
    { fail "the zip holds"; (cd "$download" && find . | sort | sed 's/^/  /'); }
  # The texts for Windows users: every line ended in CR LF, the licence ours.
  for text in README.txt LICENSE.txt; do
    [ -s "$unpacked/$text" ] && [ "$(grep -c $'\r$' "$unpacked/$text")" = "$(wc -l <"$unpacked/$text")" ] ||
      fail "$text in the zip does not end every line in CR LF"
  done
  cmp -s <(tr -d '\r' <"$unpacked/LICENSE.txt") "$root/LICENSE" || fail "LICENSE.txt in the zip is not LICENSE"
  cmp -s "$unpacked/PANELS.DEF" "$root/data/PANELS.DEF" || fail "PANELS.DEF in the zip is not ours"
  # Self-contained: 62811cli.exe imports from KERNEL32 and msvcrt and, for
  # its server, from the Winsock DLLs (WS2_32, MSWSOCK) alone, and neither
  # program needs a DLL of the compiler's.
  [ "$(i686-w64-mingw32-objdump -p "$unpacked/62811cli.exe" | awk '/DLL Name:/ { print $3 }' | LC_ALL=C sort | tr '\n' ' ')" = \
    "KERNEL32.dll MSWSOCK.dll WS2_32.dll msvcrt.dll " ] ||
    fail "62811cli.exe does not import from exactly KERNEL32, msvcrt, WS2_32 and MSWSOCK"
  i686-w64-mingw32-objdump -p "$unpacked/62811CFG.exe" | grep -iE 'DLL Name: (libgcc|libstdc|libwinpthread)' &&
    fail "62811CFG.exe needs a DLL of the compiler's"

  # 62811cli.exe from the unpacked folder, started from another one.
  local windows_folder out
  windows_folder="$(winepath -w "$unpacked" 2>/dev/null | tr -d '\r')"
  out="$(cd "$work" && wine "$unpacked/62811cli.exe" --version 2>/dev/null | tr -d '\r')"
  [ "$out" = "62811cli 2.00 (Build 10)" ] || fail "62811cli.exe --version: $out"
  (cd "$work" && wine "$unpacked/62811cli.exe" panels >"$work/wpanels.txt" 2>"$work/wpanels.err")
  grep -q '^  0  ' "$work/wpanels.txt" || fail "62811cli.exe lists no panel"
  [ "$(tr -d '\r' <"$work/wpanels.err")" = "62811cli: read $windows_folder\\PANELS.DEF" ] ||
    { fail "62811cli.exe panels does not read the PANELS.DEF beside it:"; sed 's/^/  /' "$work/wpanels.err"; }

  # 62811CFG.exe started from there and closed as the Wine tests close it;
  # Wine's file trace shows which definition file it opened.
  local exe="$unpacked/62811CFG.exe" driver="$win32/tests/ui/screen_driver.exe" app
  (cd "$work" && WINEDEBUG=trace+file exec wine "$exe" >/dev/null 2>"$work/gui-trace.txt") &
  app=$!
  [ -n "$(wine "$driver" "$windows_folder\\62811CFG.exe" 0 2>/dev/null | tr -d '\r')" ] ||
    fail "the main window of the unpacked 62811CFG.exe did not appear"
  wine "$driver" "$windows_folder\\62811CFG.exe" close >/dev/null 2>&1 || fail "screen_driver could not close 62811CFG.exe"
  ends_with_0 "$app" "62811CFG.exe"
  # The trace doubles each backslash of a path; the handle CreateFileW
  # returns for PANELS.DEF beside the program, then its first read.
  local doubled
  doubled="$(printf '%s' "$windows_folder" | sed 's/\\/\\\\/g')"
  want="CreateFileW L\"$doubled\\\\PANELS.DEF\"" awk '
    index($0, ENVIRON["want"]) { opening = 1; next }
    opening && /trace:file:CreateFileW returning/ { opening = 0; handle = $NF; next }
    handle != "" && handle != "ffffffff" && index($0, "trace:file:ReadFile " handle " ") { reading = 1; next }
    reading && /NtReadFile = SUCCESS/ { print "read"; exit }
  ' "$work/gui-trace.txt" | grep -q read || fail "62811CFG.exe did not read the PANELS.DEF beside it"
}
[ -f "$zip" ] && check_zip && [ $failures -eq 0 ] &&
  echo "package checks: the zip verified, unpacked and run under Wine"

# --- 4. 62811cfg_*.deb: the program under Wine, installed and purged ----------------------
# check_srecord_type TYPE WHEN: a .s9 image, in a home with no types of its
# own, is told as TYPE by xdg-mime as a GNOME desktop asks it (through gio
# and the system's database); the database has text/x-srecord when TYPE is it.
check_srecord_type() {
  local home="$work/mime-home" seen
  mkdir -p "$home"
  cp "$root/tests/imagefiles/fixtures/hal-m68k.s9" "$home/board.s9"
  seen=$(cd "$home" && env -u XDG_DATA_HOME -u XDG_DATA_DIRS HOME="$home" XDG_CURRENT_DESKTOP=GNOME \
    timeout 60 xdg-mime query filetype board.s9 2>&1)
  [ "$seen" = "$1" ] || fail "$2: xdg-mime tells board.s9 as \"$seen\", not $1"
  if [ "$1" = text/x-srecord ]; then
    [ -f /usr/share/mime/text/x-srecord.xml ] || fail "$2: the desktop's database has no text/x-srecord"
  else
    [ ! -e /usr/share/mime/text/x-srecord.xml ] || fail "$2: the desktop's database still has text/x-srecord"
  fi
}

check_gui_deb() {
  if dpkg-query -W -f='${Status}' 62811cfg 2>/dev/null | grep -q 'ok installed'; then
    fail "62811cfg is installed on this machine already: the check installs and purges it"
    return
  fi
  [ "$(dpkg-deb -f "$gui_deb" Depends)" = "wine, wine32" ] || fail "62811cfg_*.deb depends on $(dpkg-deb -f "$gui_deb" Depends)"
  [ "$(dpkg-deb --ctrl-tarfile "$gui_deb" | tar -t | sort | tr '\n' ' ')" = "./control ./md5sums " ] ||
    fail "62811cfg_*.deb has control files $(dpkg-deb --ctrl-tarfile "$gui_deb" | tar -t | tr '\n' ' ')"
  check_srecord_type text/plain "before installing"
  installed+=(62811cfg)
  $sudo dpkg -i "$gui_deb" >"$work/dpkg.log" 2>&1 ||
    { fail "dpkg -i $(basename "$gui_deb")"; sed 's/^/  /' "$work/dpkg.log"; return; }
  dpkg-query -L 62811cfg >"$work/gui-files.txt"
  for file in /usr/bin/62811cfg /usr/lib/62811cfg/62811CFG.exe /usr/lib/62811cfg/PANELS.DEF \
              /usr/share/applications/62811cfg.desktop /usr/share/man/man1/62811cfg.1.gz \
              /usr/share/doc/62811cfg/copyright /usr/share/mime/packages/62811cfg.xml; do
    [ -f "$file" ] && grep -qx "$file" "$work/gui-files.txt" || fail "the package did not install $file"
  done
  check_srecord_type text/x-srecord "installed"
  # The launcher, from PATH, in a home of its own: the installed program
  # starts in the launcher's prefix and is closed.
  local home="$work/gui-home" app i program
  mkdir -p "$home"
  (cd "$home" && HOME="$home" XDG_DATA_HOME="$home/data" exec 62811cfg >/dev/null 2>"$work/launcher.err") &
  app=$!
  program="Z:\\usr\\lib\\62811cfg\\62811CFG.exe"
  # The first start makes the launcher's prefix, and nothing else may use
  # that prefix meanwhile: the driver comes in once the launcher (or the
  # shell it runs in) has started Wine running the program.
  for ((i = 0; i < 300; i++)); do
    kill -0 "$app" 2>/dev/null || break
    running_program "$app" && break
    sleep 1
  done
  [ -n "$(WINEPREFIX="$home/data/62811cfg/wine" wine "$win32/tests/ui/screen_driver.exe" "$program" 0 2>/dev/null)" ] &&
    WINEPREFIX="$home/data/62811cfg/wine" wine "$win32/tests/ui/screen_driver.exe" "$program" close >/dev/null 2>&1 ||
    { fail "the installed 62811cfg did not show the program's window"; sed 's/^/  /' "$work/launcher.err"; }
  ends_with_0 "$app" "the installed 62811cfg"
  WINEPREFIX="$home/data/62811cfg/wine" wineserver -k 2>/dev/null
  # On the terminal: the line about preparing the prefix, nothing of Wine's.
  [ "$(cat "$work/launcher.err")" = "62811cfg: preparing the Wine prefix $home/data/62811cfg/wine (once)" ] ||
    { fail "the installed 62811cfg said more than the line about its prefix:"; sed 's/^/  /' "$work/launcher.err"; }

  $sudo dpkg --purge 62811cfg >"$work/dpkg.log" 2>&1 ||
    { fail "dpkg --purge 62811cfg"; sed 's/^/  /' "$work/dpkg.log"; }
  while read -r path; do
    [ -d "$path" ] && [ "$path" != /usr/lib/62811cfg ] && [ "$path" != /usr/share/doc/62811cfg ] && continue
    [ -e "$path" ] || [ -L "$path" ] && fail "purge left $path"
  done <"$work/gui-files.txt"
  check_srecord_type text/plain "purged"
}
if [ -f "$gui_deb" ]; then
  before=$failures
  check_gui_deb
  [ $failures -eq "$before" ] && echo "package checks: 62811cfg package installed, started and purged"
fi

exit $((failures > 0))
