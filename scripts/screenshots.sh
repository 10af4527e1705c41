#!/bin/bash
# Starts 62811CFG.exe under Wine on a virtual screen (Xvfb) and saves a
# screenshot of the main window on each of its six tabs into
# <build>/screenshots/ (default build/win32).
# Usage: scripts/screenshots.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win32}"
exe="$build/src/ui/app/62811CFG.exe"
driver="$build/tests/ui/screen_driver.exe"
for f in "$exe" "$driver"; do
  [ -f "$f" ] || { echo "screenshots: $f is missing; build $build first"; exit 1; }
done
command -v import >/dev/null || { echo "screenshots: ImageMagick's import is missing"; exit 1; }

. "$root/scripts/wine-env.sh"
unset DISPLAY   # always a screen of our own, whatever the caller has
qvd_display
qvd_wine_prefix
out="$build/screenshots"
mkdir -p "$out"

wine "$exe" >/dev/null 2>&1 &
app=$!
# Other copies of the program may run in this Wine session on other screens:
# the driver takes only the windows of this one.
program=$(winepath -w "$exe" 2>/dev/null | tr -d '\r')
cleanup() {
  kill "$app" 2>/dev/null || true
  qvd_display_stop
}
trap cleanup EXIT

tabs=(general preferences clocks panel panel-power registers)
for i in "${!tabs[@]}"; do
  geometry=$(wine "$driver" "$program" "$i" 2>/dev/null | tr -d '\r' | tail -1)
  [ -n "$geometry" ] || { echo "screenshots: the main window did not appear"; exit 1; }
  file="$out/$((i + 1))-${tabs[$i]}.png"
  import -window root -crop "$geometry" +repage "$file"
  echo "screenshots: $file"
done
geometry=$(wine "$driver" "$program" about 2>/dev/null | tr -d '\r' | tail -1)
if [ -n "$geometry" ]; then
  import -window root -crop "$geometry" +repage "$out/7-about.png"
  echo "screenshots: $out/7-about.png"
fi
# The About box is modal: Escape closes it, then the main window closes.
wine "$driver" "$program" close >/dev/null 2>&1 || true
wait "$app" 2>/dev/null || true
