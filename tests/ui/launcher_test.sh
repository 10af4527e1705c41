#!/bin/bash
# The launcher as a user meets it, installed as a package lays it out
# (bin/62811cfg, lib/62811cfg/62811CFG.exe), with a home of its own and a
# screen of its own (Xvfb, no window manager):
# - an image named relative to the current folder, or by its absolute path,
#   with blanks in both, is opened: the main window's title names the file;
# - the launcher's prefix, under XDG_DATA_HOME, is a 32-bit one, holds the
#   dialog font table, has Wine's theme off and every label of the templates
#   shows whole in it; the user's WINEPREFIX is left alone;
# - the first start says one line on the terminal, that the prefix is being
#   prepared, and a later start nothing: what Wine says goes to wine.log
#   beside the prefix, which the launcher names, with Wine's status, only
#   when Wine fails;
# - the program closes as the Wine tests close it and the launcher ends with 0;
#   a later start uses the prefix as it is, and without a file opens none;
# - Wine is handed the file's Windows path, as winepath gives it;
# - a 64-bit prefix of an earlier launcher is replaced by a 32-bit one, in
#   one line, keeping the program's state folder; the user's own 64-bit
#   prefixes (WINEPREFIX, ~/.wine) stay as they were;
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
log="$XDG_DATA_HOME/62811cfg/wine.log"
prefixes=("$prefix") # each prefix a launcher made here, for the clean-up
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
  local made
  for made in "${prefixes[@]}"; do
    if [ -d "$made" ]; then WINEPREFIX="$made" timeout 60 wineserver -k 2>/dev/null || true; fi
  done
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
  program=$(WINEPREFIX="$prefix" timeout 60 winepath -w "$work/usr/lib/62811cfg/62811CFG.exe" 2>/dev/null | tr -d '\r') || true
  WINEPREFIX="$prefix" timeout 60 wine "$driver" "$program" close >/dev/null 2>&1 || fail "$1: screen_driver could not close the main window"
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
  timeout 280 "$work/usr/bin/62811cfg" "$@" >"$work/launcher.log" 2>&1 &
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
said=$(cat "$work/launcher.log")
[ "$said" = "62811cfg: preparing the Wine prefix $prefix (once)" ] ||
  fail "first start: the terminal showed"$'\n'"$said"$'\n'"instead of the one line about preparing $prefix"

# The value of $2 under the key $1 in the launcher's prefix (its last word).
reg_value() {
  WINEPREFIX="$prefix" timeout 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { print $NF }'
}
# What the running prefix is (a 32-bit one has no 64-bit system folder), with
# Wine's theme off for this user.
check_prefix() {
  local machine theme
  machine=$(reg_value 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' PROCESSOR_ARCHITECTURE)
  [ "$machine" = x86 ] || fail "$1: the prefix's PROCESSOR_ARCHITECTURE is \"$machine\", not x86"
  [ ! -e "$prefix/drive_c/windows/syswow64" ] || fail "$1: the prefix has a 64-bit system (drive_c/windows/syswow64)"
  theme=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' ThemeActive)
  [ "$theme" = 0 ] || fail "$1: the prefix's ThemeActive is \"$theme\", not 0"
}
# Once the prefix's wineserver has ended, its registry on the disk is a
# 32-bit one.
check_saved_arch() {
  WINEPREFIX="$prefix" timeout 60 wineserver -w || true
  grep -qx '#arch=win32' "$prefix/system.reg" 2>/dev/null ||
    fail "$1: the prefix's system.reg has $(grep -m1 '^#arch' "$prefix/system.reg" 2>/dev/null || echo 'no #arch line')"
}
check_prefix "first start"
fonts=$(WINEPREFIX="$prefix" timeout 60 wine reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
  /v 'MS Sans Serif 8,10,12,14,18,24' 2>/dev/null | tr -d '\r') || true
if grep -qiF 'Z:\usr\share\wine\fonts\sserife.fon' <<<"$fonts"; then
  echo "launcher_test: the prefix's font table names Wine's MS Sans Serif"
else
  fail "the prefix's font table has no MS Sans Serif entry: $fonts"
fi
if labels=$(WINEPREFIX="$prefix" timeout 120 wine "$probe" 2>/dev/null | tr -d '\r'); then
  echo "launcher_test: in the launcher's prefix: $(tail -1 <<<"$labels")"
else
  fail "labels cut in the launcher's prefix:"$'\n'"$labels"
fi
grep -qx 'dialog font: MS Sans Serif' <<<"$labels" || fail "the dialogs' font in the launcher's prefix: $labels"
grep -qx 'theme: off' <<<"$labels" || fail "Wine's theme is not off in the launcher's prefix: $labels"
grep -qxE '0 of [1-9][0-9]* labels cut' <<<"$labels" || fail "the label probe says: $labels"
[ ! -e "$WINEPREFIX" ] || fail "the user's WINEPREFIX ($WINEPREFIX) was touched"
[ ! -e "$HOME/.wine" ] || fail "the default prefix ~/.wine was made"
close_program "first start"
check_saved_arch "first start"
[ -f "$log" ] || fail "the first start left no $log"

# 2. Later starts: the prefix as it is; an absolute name; no file.
stamp="$prefix/62811cfg-settings.reg"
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
  fail "a later start entered the settings again"

# 3. What the launcher hands to Wine, seen by a stand-in for wine that notes
# its arguments when it is to start the program: the file's Windows path as
# winepath gives it (drive Z: is the root, the prefix's drive_c is C:).
mkdir -p "$work/stand-in"
cat >"$work/stand-in/wine" <<'STANDIN'
#!/bin/sh
case "$1" in
  *62811CFG.exe)
    printf '%s\n' "$@" >"$STANDIN_NOTES"
    echo "wine: a message of Wine's"
    echo "fixme: another, on standard error" >&2
    exit "${STANDIN_STATUS:-0}"
    ;;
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
  (cd "$folder" && PATH="$work/stand-in:$PATH" timeout 120 "$work/usr/bin/62811cfg" "$@") >/dev/null 2>&1 || true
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

# 4. Wine's output: in the log, the terminal quiet while Wine ends with 0;
# when it fails, its status is the launcher's and the log is named.
before_quiet=$failures
logged() { # what the stand-in said, from the log of the latest start
  grep -qxF "wine: a message of Wine's" "$log" && grep -qxF "fixme: another, on standard error" "$log"
}
status=0
said=$(cd "$work/cwd" && PATH="$work/stand-in:$PATH" timeout 120 "$work/usr/bin/62811cfg" 2>&1) || status=$?
[ "$status" -eq 0 ] && [ -z "$said" ] || fail "Wine ending with 0: status $status, the terminal showed \"$said\""
logged || fail "Wine's output is not in $log: $(cat "$log" 2>/dev/null)"
status=0
said=$(cd "$work/cwd" && STANDIN_STATUS=3 PATH="$work/stand-in:$PATH" timeout 120 "$work/usr/bin/62811cfg" 2>&1) || status=$?
[ "$status" -eq 3 ] && [ "$said" = "62811cfg: 62811CFG.exe failed under Wine (status 3); Wine's messages are in $log" ] ||
  fail "Wine ending with 3: status $status, the terminal showed \"$said\""
logged || fail "Wine's output, when it failed, is not in $log: $(cat "$log" 2>/dev/null)"
# A real failure: Wine given a file that is no program.
mkdir -p "$work/no program"
echo 'not a program' >"$work/no program/62811CFG.exe"
status=0
said=$(cd "$work/cwd" && QVD_62811CFG_EXE="$work/no program/62811CFG.exe" timeout 120 "$work/usr/bin/62811cfg" 2>&1) ||
  status=$?
if [ "$status" -eq 0 ] ||
  ! grep -qxE "62811cfg: 62811CFG\.exe failed under Wine \(status [1-9][0-9]*\); Wine's messages are in $log" <<<"$said"; then
  fail "a file that is no program: status $status, the terminal showed \"$said\""
fi
[ "$(grep -c . <<<"$said")" -eq 1 ] || fail "a file that is no program: more than one line on the terminal: $said"
grep -q . "$log" || fail "a file that is no program: Wine said nothing in $log"
[ "$failures" -ne "$before_quiet" ] || echo "launcher_test: Wine's output goes to $log, named when Wine fails"

# 5. A 64-bit prefix left by an earlier launcher, in another data folder,
# with a journal in the program's state folder; the user's own prefixes are
# 64-bit ones and must stay as they are.
user=$(cd "$prefix/drive_c/users" && for name in *; do [ "$name" = Public ] || echo "$name"; done | head -1)
export XDG_DATA_HOME="$work/data-64"
prefix="$XDG_DATA_HOME/62811cfg/wine"
log="$XDG_DATA_HOME/62811cfg/wine.log"
prefixes+=("$prefix")
state="drive_c/users/$user/AppData/Local/62811cfg"
journal="$state/.62811cfg-0000000000000000000000000000002a.journal"
sixty_four() { # folder: a 64-bit prefix as far as Wine's #arch line tells
  mkdir -p "$1/drive_c/windows/syswow64" "$1/$state"
  printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n' >"$1/system.reg"
  printf '62811CFG journal of %s\n' "$1" >"$1/$journal"
}
sixty_four "$prefix"
sixty_four "$WINEPREFIX"
sixty_four "$HOME/.wine"
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort && cat system.reg "$journal"); }
user_prefix=$(listing "$WINEPREFIX")
user_default=$(listing "$HOME/.wine")
start "QVD62811 Configuration Utility  (Build 10)" 120
said=$(cat "$work/launcher.log")
[ "$said" = "62811cfg: replacing the 64-bit Wine prefix $prefix with a 32-bit one (once)" ] ||
  fail "a 64-bit prefix: the terminal showed"$'\n'"$said"$'\n'"instead of the one line about replacing it"
check_prefix "a 64-bit prefix replaced"
[ "$(cat "$prefix/$journal" 2>/dev/null)" = "62811CFG journal of $prefix" ] ||
  fail "the journal in the old prefix's state folder is not in the new one's"
[ ! -e "$XDG_DATA_HOME/62811cfg/state-kept" ] || fail "the state kept from the old prefix was left beside the new one"
close_program "a 64-bit prefix replaced"
check_saved_arch "a 64-bit prefix replaced"
[ "$(listing "$WINEPREFIX")" = "$user_prefix" ] || fail "the user's 64-bit WINEPREFIX was changed"
[ "$(listing "$HOME/.wine")" = "$user_default" ] || fail "the user's 64-bit ~/.wine was changed"

# 6. The launcher's refusals.
status=0
message=$(env -u DISPLAY timeout 60 "$work/usr/bin/62811cfg" 2>&1) || status=$?
if [ "$status" -eq 0 ] || ! grep -q "no display found" <<<"$message"; then
  fail "without a display: status $status, \"$message\""
fi
status=0
message=$(timeout 60 "$work/usr/bin/62811cfg" one.elf two.elf 2>&1) || status=$?
if [ "$status" -ne 2 ] || ! grep -q "usage: 62811cfg \[IMAGE\]" <<<"$message"; then
  fail "two arguments: status $status, \"$message\""
fi

if [ "$failures" -eq 0 ]; then
  echo "launcher_test: passed"
else
  echo "launcher_test: $failures check(s) failed"
  exit 1
fi
