#!/bin/bash
# The longer checks that `scripts/test.sh --full` runs after the unit tests
# (both trees are built by then). One section per check; any failing section
# makes the run fail.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0

# --- Exports: the HTML register reference rendered by a browser -----------
# The page is rendered once to a PNG (kept in build/native/export-render for
# looking at) and must show the yellow field cells of its bit diagrams.
render_html_reference() {
  local out="$root/build/native/export-render"
  rm -rf "$out" && mkdir -p "$out" || return 1
  (cd "$out" && "$root/build/native/src/cli/62811cli" export html) || return 1
  timeout 180 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
    --window-size=800,6000 --screenshot="$out/qvd62811.png" \
    "file://$out/qvd62811.html" >"$out/chromium.log" 2>&1
  [ -s "$out/qvd62811.png" ] || { cat "$out/chromium.log"; return 1; }
  local yellow
  yellow="$(convert "$out/qvd62811.png" -format %c histogram:info:- |
            awk '/#FFFF00/ { sub(":", "", $1); print $1 }')"
  echo "export render: $out/qvd62811.png, ${yellow:-0} yellow pixels"
  [ "${yellow:-0}" -gt 100000 ]
}
if render_html_reference; then
  echo "full-checks: HTML reference rendered"
else
  echo "full-checks: HTML reference rendering FAILED"
  status=1
fi

exit $status
