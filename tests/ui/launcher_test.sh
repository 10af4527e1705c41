#!/bin/bash
# The launcher as a user meets it, installed as a package lays it out
# (bin/62811cfg, lib/62811cfg/62811CFG.exe), with a home of its own and a
# screen of its own (Xvfb, no window manager):
# - an image named relative to the current folder, or by its absolute path,
#   with blanks in both, is opened: the main window's title names the file;
# - the launcher's prefix, under XDG_DATA_HOME, holds the dialog font table
#   and every label of the templates shows whole in it; the user's
#   WINEPREFIX is left alone;
# - the program closes as the Wine tests close it and the launcher ends with 0;
#   a later start uses the prefix as it is, and without a file opens none;
# - Wine is handed the file's Windows path, as winepath gives it;
# - no display, or two arguments: a message and a non-zero status.
# Usage: launcher_test.sh LAUNCHER 62811CFG.exe screen_driver.exe label_fit_probe.exe IMAGE
set -euo pipefail
launcher=$1
exe=$2
driver=$3
probe=$4
image=$5
root="$(cd "$(dirname "$0")/../.." && pwd)"
command -v xwininfo >/dev/null || { echo "launcher_test: xwininfo (x11-utils) is missing"; exit 1; }

work=$(mktemp -d)
. "$root/scripts/wine-env.sh"
unset DISPLAY # a screen of our own: only this test's windows are on it
qvd_display
export HOME="$work/home"
export XDG_DATA_HOME="$work/data"
export WINEPREFIX="$work/user-prefix" # the user's own: the launcher must not use it
prefix="$XDG_DATA_HOME/62811cfg/wine"
mkdir -p "$HOME" "$work/usr/bin" "$work/usr/lib/62811cfg" "$work/cwd/board images"
cp "$launcher" "$work/usr/bin/62811cfg"
cp "$exe" "$work/usr/lib/62811cfg/62811CFG.exe"
if [ -f "$(dirname "$exe")/PANELS.DEF" ]; then cp "$(dirname "$exe")/PANELS.DEF" "$work/usr/lib/62811cfg/"; fi
cp "$image" "$work/cwd/board images/my board.elf"
mkdir -p "$work/other place"
cp "$image" "$work/other place/board two.elf"

app=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  if [ -d "$prefix" ]; then WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; fi
  qvd_display_stop
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "launcher_test: FAILED: $*"
  failures=$((failures + 1))
}

# Waits up to $2 seconds for a top-level window titled $1 on our screen.
wait_for_title() {
  local i
  for ((i = 0; i < $2 * 2; i++)); do
    if xwininfo -root -tree 2>/dev/null | grep -qF "\"$1\""; then return 0; fi
    sleep 0.5
  done
  return 1
}

# Closes the program as scripts/screenshots.sh does and checks that the
# launcher ends, with status 0, within 30 seconds.
close_program() {
  local program i
  program=$(WINEPREFIX="$prefix" winepath -w "$work/usr/lib/62811cfg/62811CFG.exe" 2>/dev/null | tr -d '\r') || true
  WINEPREFIX="$prefix" wine "$driver" "$program" close >/dev/null 2>&1 || fail "$1: screen_driver could not close the main window"
  for ((i = 0; i < 60; i++)); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$app" 2>/dev/null; then
    fail "$1: the program did not end after its window was closed"
  else
    local status=0
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || fail "$1: the launcher ended with status $status"
  fi
  app=
}

# Starts the launcher with the arguments after the first two and waits up to
# $2 seconds for a main window titled $1; what the launcher says goes to
# $work/launcher.log.
start() {
  local title=$1 seconds=$2
  shift 2
  "$work/usr/bin/62811cfg" "$@" >"$work/launcher.log" 2>&1 &
  app=$!
  if wait_for_title "$title" "$seconds"; then
    echo "launcher_test: ${*:-no file}: \"$title\""
  else
    fail "${*:-no file}: no main window titled \"$title\""
    xwininfo -root -tree | grep -F '"' | head -20 || true
    cat "$work/launcher.log"
  fi
}

# 1. First start: the prefix is made and prepared, the image named relative
# to the current folder opened.
cd "$work/cwd"
start "my board.elf - QVD62811 Configuration Utility  (Build 10)" 120 "board images/my board.elf"

fonts=$(WINEPREFIX="$prefix" wine reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
  /v 'MS Sans Serif 8,10,12,14,18,24' 2>/dev/null | tr -d '\r') || true
if grep -qiF 'Z:\usr\share\wine\fonts\sserife.fon' <<<"$fonts"; then
  echo "launcher_test: the prefix's font table names Wine's MS Sans Serif"
else
  fail "the prefix's font table has no MS Sans Serif entry: $fonts"
fi
if labels=$(WINEPREFIX="$prefix" wine "$probe" 2>/dev/null | tr -d '\r'); then
  echo "launcher_test: in the launcher's prefix: $(tail -1 <<<"$labels")"
else
  fail "labels cut in the launcher's prefix:"$'\n'"$labels"
fi
[ ! -e "$WINEPREFIX" ] || fail "the user's WINEPREFIX ($WINEPREFIX) was touched"
[ ! -e "$HOME/.wine" ] || fail "the default prefix ~/.wine was made"
close_program "first start"

# 2. Later starts: the prefix as it is; an absolute name; no file.
stamp="$prefix/62811cfg-fonts.reg"
before=$(stat -c %Y.%s "$stamp" 2>/dev/null || echo none)
sleep 1
later_start() { # title, then the launcher's arguments
  local title=$1
  shift
  start "$title" 60 "$@"
  ! grep -q . "$work/launcher.log" || fail "${*:-no file}: the launcher said: $(cat "$work/launcher.log")"
  close_program "${*:-no file}"
}
# From a folder on the prefix's drive C:, where the program's current folder
# is then too.
cd "$prefix/drive_c"
later_start "board two.elf - QVD62811 Configuration Utility  (Build 10)" "$work/other place/board two.elf"
cd "$work/cwd"
later_start "QVD62811 Configuration Utility  (Build 10)"
[ "$(stat -c %Y.%s "$stamp" 2>/dev/null || echo none)" = "$before" ] ||
  fail "a later start entered the font table again"

# 3. What the launcher hands to Wine, seen by a stand-in for wine that notes
# its arguments when it is to start the program: the file's Windows path as
# winepath gives it (drive Z: is the root, the prefix's drive_c is C:).
mkdir -p "$work/stand-in"
cat >"$work/stand-in/wine" <<'STANDIN'
#!/bin/sh
case "$1" in
  *62811CFG.exe) printf '%s\n' "$@" >"$STANDIN_NOTES"; exit 0 ;;
esac
exec /usr/bin/wine "$@"
STANDIN
chmod +x "$work/stand-in/wine"
export STANDIN_NOTES="$work/stand-in/notes"
touch "$prefix/drive_c/board.elf"
dos() { printf 'Z:%s' "$1" | tr / '\134'; }
installed="$work/usr/lib/62811cfg/62811CFG.exe"
handed() { # folder, expected arguments (one a line), then the launcher's arguments
  local folder=$1 expected=$2
  shift 2
  rm -f "$STANDIN_NOTES"
  (cd "$folder" && PATH="$work/stand-in:$PATH" "$work/usr/bin/62811cfg" "$@") >/dev/null 2>&1 || true
  local seen
  seen=$(cat "$STANDIN_NOTES" 2>/dev/null) || true
  [ "$seen" = "$expected" ] || fail "62811cfg $*: Wine was given"$'\n'"$seen"$'\n'"instead of"$'\n'"$expected"
}
before_handed=$failures
handed "$work/cwd" "$installed"$'\n'"$(dos "$work/cwd/board images/my board.elf")" "board images/my board.elf"
handed "$prefix/drive_c" "$installed"$'\n'"$(dos "$work/other place/board two.elf")" "$work/other place/board two.elf"
handed "$work/cwd" "$installed"$'\n''C:\board.elf' "$prefix/drive_c/board.elf"
handed "$prefix/drive_c/users" "$installed"$'\n''C:\board.elf' ../board.elf
handed "$work/cwd" "$installed"
[ "$failures" -ne "$before_handed" ] || echo "launcher_test: the file's Windows path is handed to Wine"

# 4. The launcher's refusals.
status=0
message=$(env -u DISPLAY "$work/usr/bin/62811cfg" 2>&1) || status=$?
if [ "$status" -eq 0 ] || ! grep -q "no display found" <<<"$message"; then
  fail "without a display: status $status, \"$message\""
fi
status=0
message=$("$work/usr/bin/62811cfg" one.elf two.elf 2>&1) || status=$?
if [ "$status" -ne 2 ] || ! grep -q "usage: 62811cfg \[IMAGE\]" <<<"$message"; then
  fail "two arguments: status $status, \"$message\""
fi

if [ "$failures" -eq 0 ]; then
  echo "launcher_test: passed"
else
  echo "launcher_test: $failures check(s) failed"
  exit 1
fi
