#!/bin/bash
# Takes a screenshot of every dialog template with sample values, for looking
# at the layouts: build/<dir>/template-shots/<id>.png.
# Usage: tests/resources/screenshots.sh [build dir]   (default build/win32)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/win32}"
viewer="$build/tests/resources/template_viewer.exe"
out="$build/template-shots"
[ -x "$viewer" ] || { echo "screenshots: build $viewer first"; exit 1; }
mkdir -p "$out"
. "$root/scripts/wine-env.sh"
qvd_display
trap qvd_display_stop EXIT
qvd_wine_prefix
for id in 201 202 203 204 205 206 301 302 303 304 305 306; do
  wine "$viewer" "$id" &
  pid=$!
  sleep 3
  import -window root -crop 640x480+0+0 +repage "$out/$id.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
echo "screenshots: $out"
