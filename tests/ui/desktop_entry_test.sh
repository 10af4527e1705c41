#!/bin/bash
# The desktop entry and its icon: the entry passes desktop-file-validate,
# starts the launcher with the one file it is given, names the icon, which is
# the program's own 48 x 48 picture from src/resources/art, and the types of
# the images the program opens, each one the desktop knows. The S-record
# type comes from packaging/62811cfg.mime.xml: built into a database of its
# own with update-mime-database, it tells .s9 files (the one extension the
# program takes for S-records) and, by their S0 header, files with no type
# of their own, from a text/plain it stays a sub-class of; .s19, .srec and
# .mot (which the program refuses) are not its extensions.
# Usage: desktop_entry_test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
entry="$root/packaging/62811cfg.desktop"
icon="$root/packaging/62811cfg.png"
ico="$root/src/resources/art/62811CFG.ico"
for tool in desktop-file-validate identify compare update-mime-database xdg-mime gio; do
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

types='application/x-ms-dos-executable;application/x-executable;application/vnd.palm;text/x-srecord;'
grep -qxF "MimeType=$types" "$entry" || fail "the entry's types are not $types: $(grep '^MimeType=' "$entry")"

# The type built as shared-mime-info's trigger builds it, in a data folder
# of its own that is looked in before the system's.
xml="$root/packaging/62811cfg.mime.xml"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data/mime/packages"
cp "$xml" "$work/data/mime/packages/62811cfg.xml"
said=$(XDG_DATA_HOME="$work/data" timeout 60 update-mime-database "$work/data/mime" 2>&1) || fail "update-mime-database: $said"
[ -z "$said" ] || fail "update-mime-database has remarks on $xml: $said"
mime="$work/data/mime"
[ "$(grep -F text/x-srecord "$mime/subclasses" 2>/dev/null)" = "text/x-srecord text/plain" ] ||
  fail "text/x-srecord is not a sub-class of text/plain alone: $(grep -F text/x-srecord "$mime/subclasses" 2>/dev/null)"
[ "$(grep -F :text/x-srecord: "$mime/globs2" 2>/dev/null)" = "50:text/x-srecord:*.s9" ] ||
  fail "the globs of text/x-srecord are not *.s9 alone: $(grep -F :text/x-srecord: "$mime/globs2" 2>/dev/null)"
priority=$(grep -a -o '^\[[0-9]*:text/x-srecord\]' "$mime/magic" 2>/dev/null | tr -dc 0-9)
[ -n "$priority" ] && [ "$priority" -lt 50 ] || fail "the S0 rule's priority is \"$priority\", not below the default 50"
for type in ${types//;/ }; do
  [ -f "/usr/share/mime/$type.xml" ] || [ -f "$mime/$type.xml" ] || fail "the entry's type $type is unknown to the desktop"
done

# What the desktop tells files as, through xdg-mime as a GNOME desktop asks.
fixture="$root/tests/imagefiles/fixtures/hal-m68k.s9"
mkdir -p "$work/files"
cases=(
  # file name | content: a fixture (srec) or a text | the type
  "board.s9|srec|text/x-srecord"
  "NOTES.S9|Not an S-record.|text/x-srecord"
  "notes.s9|Not an S-record.|text/x-srecord"
  "board|srec|text/x-srecord"
  "board.txt|srec|text/plain"
  "S0 note|S0 is the header record; this is a note.|text/plain"
  "header|S00E0012686578|text/plain"
  "notes.s19|Not an S-record.|text/plain"
  "notes.srec|Not an S-record.|text/plain"
  "notes.mot|Not an S-record.|text/plain"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name content want <<<"$row"
  if [ "$content" = srec ]; then cp "$fixture" "$work/files/$name"; else echo "$content" >"$work/files/$name"; fi
  seen=$(HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
    timeout 30 xdg-mime query filetype "$work/files/$name" 2>&1) || true
  [ "$seen" = "$want" ] || fail "xdg-mime tells $name ($content) as \"$seen\", not $want"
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
