#!/bin/bash
# The first start of a launcher in a fresh home: the seconds until the main
# window is on the screen, then the size of the prefix it made (du -sb) and
# its architecture. Needs a display (Xvfb: . scripts/wine-env.sh; qvd_display)
# and the Windows tree. Compare today's launcher with an earlier one:
#   bench/launcher_start.sh new packaging/62811cfg
#   git show REV:packaging/62811cfg >/tmp/old; bench/launcher_start.sh old /tmp/old
# Usage: bench/launcher_start.sh LABEL LAUNCHER [WINDOWS-TREE]
set -uo pipefail
label=$1 launcher=$2
root="$(cd "$(dirname "$0")/.." && pwd)"
b="${3:-$root/build/win32}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/usr/bin" "$work/usr/lib/62811cfg" "$work/home"
cp "$launcher" "$work/usr/bin/62811cfg"
cp "$b/src/ui/app/62811CFG.exe" "$root/data/PANELS.DEF" "$work/usr/lib/62811cfg/"
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
unset WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
start=$(date +%s.%N)
timeout 300 sh "$work/usr/bin/62811cfg" >"$work/terminal.txt" 2>&1 &
app=$!
for ((i = 0; i < 3000; i++)); do
  xwininfo -root -tree 2>/dev/null | grep -qF '"QVD62811 Configuration Utility  (Build 10)"' && break
  sleep 0.1
done
end=$(date +%s.%N)
prefix=$XDG_DATA_HOME/62811cfg/wine
WINEPREFIX=$prefix timeout 60 wine "$b/tests/ui/screen_driver.exe" "$(WINEPREFIX=$prefix timeout 30 winepath -w "$work/usr/lib/62811cfg/62811CFG.exe" 2>/dev/null | tr -d '\r')" close >/dev/null 2>&1
wait $app; status=$?
WINEPREFIX=$prefix timeout 60 wineserver -w
printf '%s: first start %.2f s to the window, launcher status %s, prefix %s bytes (du -sb), %s\n' \
  "$label" "$(echo "$end - $start" | bc)" "$status" "$(du -sb "$prefix" | cut -f1)" "$(grep -m1 '^#arch' "$prefix/system.reg")"
echo "  terminal:"; sed 's/^/    /' "$work/terminal.txt"
echo "  outside the prefix:"; (cd "$HOME" && find . -path ./.local/share/62811cfg/wine -prune -o -type f -print | sed 's/^/    /' | head -20)
