#!/bin/bash
# Starts 62811CFG.exe under Wine on a virtual screen (Xvfb) and saves a
# screenshot of the main window on each of its six tabs into
# <build>/screenshots/ (default build/win32). With --launcher the program is
# started through packaging/62811cfg with a home of its own,
# <build>/launcher-home (kept for the next run), so that the pictures show
# the program in the prefix a desktop user gets (its fonts, no theme); they
# go into <build>/screenshots-launcher/.
# Usage: scripts/screenshots.sh [--launcher] [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
launcher=
if [ "${1:-}" = --launcher ]; then
  launcher=1
  shift
fi
build="${1:-$root/build/win32}"
build="$(cd "$build" && pwd)"  # the launcher takes absolute paths only
exe="$build/src/ui/app/62811CFG.exe"
driver="$build/tests/ui/screen_driver.exe"
for f in "$exe" "$driver"; do
  [ -f "$f" ] || { echo "screenshots: $f is missing; build $build first"; exit 1; }
done
command -v import >/dev/null || { echo "screenshots: ImageMagick's import is missing"; exit 1; }

. "$root/scripts/wine-env.sh"
unset DISPLAY   # always a screen of our own, whatever the caller has
qvd_display
out="$build/screenshots"
if [ -n "$launcher" ]; then
  out="$build/screenshots-launcher"
  export HOME="$build/launcher-home" XDG_DATA_HOME="$build/launcher-home/data"
  mkdir -p "$HOME"
  export WINEPREFIX="$XDG_DATA_HOME/62811cfg/wine" WINEARCH=win32
  QVD_62811CFG_EXE="$exe" timeout 600 sh "$root/packaging/62811cfg" &
else
  qvd_wine_prefix
  timeout 600 wine "$exe" >/dev/null 2>&1 &
fi
app=$!
mkdir -p "$out"
cleanup() {
  kill "$app" 2>/dev/null || true
  qvd_display_stop
}
trap cleanup EXIT
# The launcher's first start makes its prefix: nothing else may use it
# meanwhile, so the driver comes in once the main window is on the screen.
if [ -n "$launcher" ]; then
  for ((i = 0; i < 600; i++)); do
    xwininfo -root -tree 2>/dev/null | grep -qF 'QVD62811 Configuration Utility' && break
    kill -0 "$app" 2>/dev/null || { echo "screenshots: the launcher ended"; exit 1; }
    sleep 0.5
  done
fi
# Other copies of the program may run in this Wine session on other screens:
# the driver takes only the windows of this one.
program=$(timeout 60 winepath -w "$exe" 2>/dev/null | tr -d '\r')

tabs=(general preferences clocks panel panel-power registers)
for i in "${!tabs[@]}"; do
  geometry=$(timeout 60 wine "$driver" "$program" "$i" 2>/dev/null | tr -d '\r' | tail -1)
  [ -n "$geometry" ] || { echo "screenshots: the main window did not appear"; exit 1; }
  file="$out/$((i + 1))-${tabs[$i]}.png"
  import -window root -crop "$geometry" +repage "$file"
  echo "screenshots: $file"
done
geometry=$(timeout 60 wine "$driver" "$program" about 2>/dev/null | tr -d '\r' | tail -1)
if [ -n "$geometry" ]; then
  import -window root -crop "$geometry" +repage "$out/7-about.png"
  echo "screenshots: $out/7-about.png"
fi
# The About box is modal: Escape closes it, then the main window closes.
timeout 60 wine "$driver" "$program" close >/dev/null 2>&1 || true
wait "$app" 2>/dev/null || true
