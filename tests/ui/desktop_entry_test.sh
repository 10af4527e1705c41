#!/bin/bash
# The desktop entry and its icon: the entry passes desktop-file-validate,
# starts the launcher with the one file it is given, and names the icon,
# which is the program's own 48 x 48 picture from src/resources/art.
# Usage: desktop_entry_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
entry="$root/packaging/62811cfg.desktop"
icon="$root/packaging/62811cfg.png"
ico="$root/src/resources/art/62811CFG.ico"
for tool in desktop-file-validate identify compare; do
  command -v "$tool" >/dev/null || { echo "desktop_entry_test: $tool is missing"; exit 1; }
done
failures=0
fail() {
  echo "desktop_entry_test: FAILED: $*"
  failures=$((failures + 1))
}

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate has remarks: $report"
for line in 'Type=Application' 'Exec=62811cfg %f' 'Icon=62811cfg' 'Terminal=false' \
  'Categories=Development;Electronics;'; do
  grep -qxF "$line" "$entry" || fail "the entry has no line $line"
done

[ "$(identify -format '%m %wx%h' "$icon")" = "PNG 48x48" ] || fail "$icon is not a 48 x 48 PNG"
frame=
index=0
while read -r size; do
  if [ "$size" = 48x48 ]; then frame=$index; fi
  index=$((index + 1))
done < <(identify -format '%wx%h\n' "$ico")
if [ -z "$frame" ]; then
  fail "$ico has no 48 x 48 picture"
else
  differing=$(compare -metric AE "${ico}[$frame]" "$icon" null: 2>&1) || true
  [ "$differing" = 0 ] ||
    fail "$icon differs from the program's icon in $differing pixels (remake it: convert '${ico}[$frame]' -strip $icon)"
fi

if [ "$failures" -eq 0 ]; then
  echo "desktop_entry_test: passed"
else
  exit 1
fi
