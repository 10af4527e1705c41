#!/bin/bash
# configure, any file name, --format and --dry-run, run as a user runs them.
# Usage: configure_tests.sh WORKDIR CLI [EMULATOR...]
# (CLI may be an emulator followed by the program: wine-run.sh 62811cli.exe)
set -u
work="$1"; shift
cli=("$@")
fixtures="$(cd "$(dirname "$0")/../imagefiles/fixtures" && pwd)"
rm -rf "$work"
mkdir -p "$work"
. "$(dirname "$0")/cli_helpers.sh"

# same_files A B: the two files have the same bytes
same_files() { cmp -s "$1" "$2" || fail "$2 differs from $1"; }

# A folder of images with every kind of outcome, made afresh in $1: the
# content decides each file's format whatever its name; g.srec has a digit
# changed (its checksum fails), h.elf two blocks; notes.txt and zero hold no
# configuration data; the hidden file and the subfolder are not the
# folder's images. The originals stay in $work/originals.
originals="$work/originals"
mkdir -p "$originals"
cp "$fixtures/hal-m68k.elf" "$originals/a.elf"
cp "$fixtures/hal-m68k.s9" "$originals/b.s19"
cp "$fixtures/hal-m68k-s3.s9" "$originals/c.mot"
cp "$fixtures/hal-i686.exe" "$originals/d.bin"
cp "$fixtures/hal-sh4.elf" "$originals/e.axf"
cp "$fixtures/hal-palm.prc" "$originals/f.prc"
awk 'NR == 2 { d = substr($0, 13, 1); $0 = substr($0, 1, 12) (d == "0" ? "1" : "0") substr($0, 14) }
     { print }' "$fixtures/hal-sh4.s9" >"$originals/g.srec"
cat "$fixtures/hal-sh4.elf" "$fixtures/hal-sh4.elf" >"$originals/h.elf"
echo "panel notes" >"$originals/notes.txt"
: >"$originals/zero"
make_folder() {
  rm -rf "$1"
  mkdir -p "$1/sub"
  cp "$originals"/* "$1/"
  cp "$originals/a.elf" "$1/.hidden.elf"
  cp "$originals/a.elf" "$1/sub/x.elf"
}
good="a.elf b.s19 c.mot d.bin e.axf f.prc"
untouched="g.srec h.elf notes.txt zero"

# --- configure over a folder ---------------------------------------------------
# One line per file in name order, then the summary; exit 3 as two failed.
# Given with its trailing slash, the folder's files are named folder + name.
folder_result() {
  local d="$1"
  printf 'OK\t%s\n' "$d/a.elf" "$d/b.s19" "$d/c.mot" "$d/d.bin" "$d/e.axf" "$d/f.prc"
  printf 'Error\t%s\n' "$d/g.srec" "$d/h.elf"
  printf 'Skipped\t%s\n' "$d/notes.txt" "$d/zero"
  printf '6 of 10 files configured, 2 failed, 2 skipped.'
}
for jobs in 1 8; do
  d="$work/jobs$jobs"
  make_folder "$d"
  expect 3 "$(folder_result "$d")" configure -s panel_width=640 -s panel_height=480 --jobs "$jobs" "$d/"
  cp "$work/stderr" "$work/stderr-jobs$jobs"
  expect_stderr "62811cli: File \"$d/g.srec\" could not be saved because: This S-Record file contains corrupted information."
  expect_stderr "62811cli: File \"$d/h.elf\" could not be saved because: The file contains multiple configuration data structures."
  for f in $good; do expect 0 $'640\n480' get -i "$d/$f" panel_width panel_height; done
  for f in $untouched; do same_files "$originals/$f" "$d/$f"; done
  same_files "$originals/a.elf" "$d/.hidden.elf"
  same_files "$originals/a.elf" "$d/sub/x.elf"
done
# One at a time or eight at a time: the same messages and the same files.
diff <(sed "s|$work/jobs1|D|g" "$work/stderr-jobs1") <(sed "s|$work/jobs8|D|g" "$work/stderr-jobs8") >/dev/null ||
  fail "--jobs 1 and --jobs 8 report differently"
for f in $good; do same_files "$work/jobs1/$f" "$work/jobs8/$f"; done
# The default (every processor) gives the same as well, over a longer list.
d="$work/many"
mkdir -p "$d"
want=""
for n in $(seq 10 49); do
  cp "$originals/e.axf" "$d/image$n.axf"
  want+="OK"$'\t'"$d/image$n.axf"$'\n'
done
cp "$originals/g.srec" "$d/image50.srec"
want+="Error"$'\t'"$d/image50.srec"$'\n'"40 of 41 files configured, 1 failed, 0 skipped."
expect 3 "$want" configure -s panel_width=640 "$d/"
for n in 10 33 49; do expect 0 '640' get -i "$d/image$n.axf" 34; done

# Files named one by one keep the order given; the configuration may come
# from a source image, whose display buffer address --preserve-addresses
# leaves each image its own.
d="$work/named"
make_folder "$d"
"${cli[@]}" write -i "$d/a.elf" -s panel_width=800 -s display_buffer_address=0x1000 >/dev/null ||
  fail "the source could not be written"
expect 0 "$(printf 'OK\t%s\n' "$d/f.prc" "$d/b.s19")"$'\n2 of 2 files configured, 0 failed, 0 skipped.' \
  configure -i "$d/a.elf" "$d/f.prc" "$d/b.s19"
expect 0 $'800\n00001000' get -i "$d/f.prc" panel_width display_buffer_address
expect 0 "$(printf 'OK\t%s\n' "$d/e.axf")"$'\n1 of 1 files configured, 0 failed, 0 skipped.' \
  configure -i "$d/a.elf" --preserve-addresses "$d/e.axf"
expect 0 $'800\n000D0000' get -i "$d/e.axf" panel_width display_buffer_address
# Named files are not skipped: one without configuration data fails.
expect 3 "$(printf 'Error\t%s\n' "$d/notes.txt")"$'\n0 of 1 files configured, 1 failed, 0 skipped.' \
  configure "$d/notes.txt"
expect_stderr "62811cli: File \"$d/notes.txt\" could not be saved because: The file does not contain any configuration data."
same_files "$originals/notes.txt" "$d/notes.txt"
# A file that is not there fails alone; the others are configured.
expect 3 "$(printf 'Error\t%s\nOK\t%s' "$d/missing.elf" "$d/c.mot")"$'\n1 of 2 files configured, 1 failed, 0 skipped.' \
  configure -s panel_width=320 "$d/missing.elf" "$d/c.mot"
expect_stderr "62811cli: File \"$d/missing.elf\" could not be saved because:"

# A file named twice, under another name or as a member of a folder named
# too, is configured once, where it is first named.
d="$work/twice"
mkdir -p "$d"
cp "$originals/a.elf" "$d/a.elf"
ln "$d/a.elf" "$d/link.elf"
expect 0 "$(printf 'OK\t%s' "$d/a.elf")"$'\n1 of 1 files configured, 0 failed, 0 skipped.' \
  configure -s panel_width=640 "$d/a.elf" "$d/./a.elf" "$d/link.elf" "$d/"
expect_stderr "62811cli: \"$d/./a.elf\" is the same file as \"$d/a.elf\": configured once"
expect_stderr "62811cli: \"$d/link.elf\" is the same file as \"$d/a.elf\": configured once"
expect_stderr "62811cli: \"$d/a.elf\" is named twice: configured once"
expect 0 '640' get -i "$d/link.elf" 34

# Nothing is touched when the run is refused before it starts.
d="$work/refused"
make_folder "$d"
expect 2 '' configure -s panel_width=7 "$d/"
expect_stderr '62811cli: -s panel_width=7: ERROR: "7" is not a valid Horz Size'
expect 3 '' configure -i "$d/missing.elf" "$d/"
expect 2 '' configure -s panel_width=640
expect_stderr "62811cli: configure needs a PATH (an image or a folder) (see 62811cli configure --help)"
for jobs in 0 257 x; do
  expect 2 '' configure --jobs "$jobs" "$d/"
  expect_stderr "62811cli: --jobs takes 1 to 256, not \"$jobs\" (see 62811cli configure --help)"
done
expect 2 '' configure --jobs
expect_stderr "62811cli: option --jobs needs a value (see 62811cli configure --help)"
expect 2 '' configure --recurse "$d/"
expect_stderr "62811cli: unknown option --recurse for configure (see 62811cli configure --help)"
# GNU forms: --jobs=N; "--" before an operand that begins with a dash.
cp "$originals/a.elf" "$d/-dash.elf"
pushd "$d" >/dev/null || exit 1
expect 0 "$(printf 'OK\t%s' "-dash.elf")"$'\n1 of 1 files configured, 0 failed, 0 skipped.' \
  configure --jobs=2 -- -dash.elf
popd >/dev/null || exit 1
rm -f "$d/-dash.elf"
for f in $good $untouched; do same_files "$originals/$f" "$d/$f"; done

# --- any file name; --format forces one ------------------------------------------
d="$work/names"
mkdir -p "$d"
cp "$originals/b.s19" "$d/firmware.srec"
cp "$originals/c.mot" "$d/firmware"
cp "$originals/e.axf" "$d/firmware.bin"
cp "$fixtures/hal-sh4-lower.hex" "$d/firmware.hex"
for f in firmware.srec firmware firmware.bin firmware.hex; do
  expect 0 "Configuration data saved in file \"$d/$f\"." write -i "$d/$f" -s panel_width=640
  expect 0 '640' get -i "$d/$f" 34
done
expect 0 '640' get --format srec -i "$d/firmware.srec" 34
expect 0 '640' get -i "$d/firmware.bin" --format raw 34
expect 0 '640' get --format ihex -i "$d/firmware.hex" 34
# A forced format that does not fit: exit 3, the format's reason, the file
# as it was.
while IFS='|' read -r format file words; do
  cp "$d/$file" "$work/before"
  expect 3 '' get --format "$format" -i "$d/$file" 34
  expect_stderr "62811cli: File \"$d/$file\" could not be opened because:"
  expect_stderr "The file does not contain any configuration data in the $words format."
  expect 3 '' write --format "$format" -i "$d/$file" -s panel_width=320
  expect_stderr "The file does not contain any configuration data in the $words format."
  same_files "$work/before" "$d/$file"
  expect 3 "$(printf 'Error\t%s' "$d/$file")"$'\n0 of 1 files configured, 1 failed, 0 skipped.' \
    configure --format "$format" -s panel_width=320 "$d/$file"
  expect_stderr "62811cli: File \"$d/$file\" could not be saved because: The file does not contain any configuration data in the $words format."
  same_files "$work/before" "$d/$file"
done <<'EOF'
raw|firmware.srec|raw
prc|firmware|PRC
srec|firmware.bin|S-record
ihex|firmware.srec|Intel HEX
EOF
expect 2 '' get --format elf -i "$d/firmware.bin" 34
expect_stderr '62811cli: --format takes raw, prc, srec or ihex, not "elf" (see 62811cli get --help)'
expect 2 '' get -i "$d/firmware.bin" 34 --format
# In a folder, a file that is not of the forced format is passed over.
d="$work/forced"
make_folder "$d"
expect 3 "$(printf 'Skipped\t%s\n' "$d/a.elf")
$(printf 'OK\t%s\n' "$d/b.s19" "$d/c.mot")
$(printf 'Skipped\t%s\n' "$d/d.bin" "$d/e.axf" "$d/f.prc")
$(printf 'Error\t%s\n' "$d/g.srec")
$(printf 'Skipped\t%s\n' "$d/h.elf" "$d/notes.txt" "$d/zero")
2 of 10 files configured, 1 failed, 7 skipped." configure --format srec -s panel_width=640 "$d/"
for f in a.elf d.bin e.axf f.prc $untouched; do same_files "$originals/$f" "$d/$f"; done
expect 0 '640' get -i "$d/c.mot" 34

# --- --dry-run: what would be written, nothing touched ------------------------------
# stamps FILE...: the bytes' checksum, last write and status change of each
stamps() { for f in "$@"; do cksum <"$f"; stat -c '%Y.%y %Z.%z' "$f"; done; }
d="$work/dry"
mkdir -p "$d"
cp "$originals/a.elf" "$originals/g.srec" "$originals/notes.txt" "$d/"
cp "$originals/a.elf" "$d/e.axf"
touch -d '2001-02-03 04:05:06' "$d"/*
before="$(stamps "$d"/*)"
# Register 18h holds 00h in the fixtures: 05h changes that one byte of the
# record, 00h none (and nothing is derived with --no-derive). configure
# writes a.elf's own configuration so edited (e.axf is a copy of a.elf).
expect 0 "Configuration data would be saved in file \"$d/a.elf\" (1 byte differs)." \
  write --dry-run -i "$d/a.elf" -r 0x18=5 --no-derive
expect 0 "Configuration data would be saved in file \"$d/a.elf\" (unchanged)." \
  write --dry-run -i "$d/a.elf" -r 0x18=0 --no-derive
expect 0 "Configuration data would be saved in file \"$d/a.elf\" (unchanged)." \
  write -i "$d/a.elf" --dry-run
expect 0 "Configuration data would be saved in file \"$d/copy.elf\", a copy of \"$d/a.elf\" (1 byte differs)." \
  write --dry-run -i "$d/a.elf" -o "$d/copy.elf" -r 0x18=5 --no-derive
[ ! -e "$d/copy.elf" ] || fail "a dry run made the copy"
expect 2 '' write --dry-run -i "$d/a.elf" -s panel_width=7
expect 3 '' write --dry-run -i "$d/g.srec" -s panel_width=320
expect_stderr "This S-Record file contains corrupted information."
expect 3 "$(printf 'OK\t%s\t1 byte differs\nOK\t%s\t1 byte differs\nError\t%s\nSkipped\t%s' "$d/a.elf" "$d/e.axf" "$d/g.srec" "$d/notes.txt")
Dry run: 2 of 4 files would be configured (2 would change), 1 would fail, 1 skipped; nothing was written." \
  configure --dry-run -i "$d/a.elf" -r 0x18=5 --no-derive "$d/"
expect_stderr "62811cli: File \"$d/g.srec\" could not be saved because: This S-Record file contains corrupted information."
# The source's own configuration: nothing to change.
expect 0 "$(printf 'OK\t%s\tunchanged\nOK\t%s\tunchanged' "$d/a.elf" "$d/e.axf")
Dry run: 2 of 2 files would be configured (0 would change), 0 would fail, 0 skipped; nothing was written." \
  configure --dry-run -i "$d/a.elf" "$d/a.elf" "$d/e.axf" --jobs 1
[ "$(stamps "$d"/*)" = "$before" ] || fail "a dry run changed a file or its times"

# --- --json ---------------------------------------------------------------------
d="$work/json"
make_folder "$d"
json 3 configure '
files = doc["files"]
assert [f["path"] for f in files] == [w + "/json/" + n for n in
    ["a.elf", "b.s19", "c.mot", "d.bin", "e.axf", "f.prc", "g.srec", "h.elf", "notes.txt", "zero"]], files
assert [f["result"] for f in files] == ["ok"] * 6 + ["error"] * 2 + ["skipped"] * 2, files
assert "message" not in files[0], files[0]
assert files[6]["message"] == "File \"%s/json/g.srec\" could not be saved because: This S-Record file contains corrupted information." % w, files[6]
assert doc["dry_run"] is False and doc["same_files"] == [], doc
assert (doc["configured"], doc["failed"], doc["skipped"]) == (6, 2, 2), doc
' configure --json -s panel_width=640 "$d/"
d="$work/json-dry"
mkdir -p "$d"
cp "$originals/a.elf" "$d/a.elf"
cp "$originals/a.elf" "$d/e.axf"
"${cli[@]}" write -i "$d/e.axf" -r 0x18=5 --no-derive >/dev/null || fail "e.axf could not be written"
json 0 configure-dry '
assert doc["dry_run"] is True, doc
a, e = doc["files"]
assert a == {"path": w + "/json-dry/a.elf", "result": "ok", "unchanged": False,
             "differing_bytes": 1, "size": 780, "new_size": 780}, a
assert e["unchanged"] is True and e["differing_bytes"] == 0 and e["size"] == e["new_size"], e
assert doc["same_files"] == [{"path": w + "/json-dry/./a.elf", "same_as": w + "/json-dry/a.elf"}], doc
assert (doc["configured"], doc["failed"], doc["skipped"]) == (2, 0, 0), doc
' configure --json --dry-run -i "$d/a.elf" -r 0x18=5 --no-derive "$d/a.elf" "$d/./a.elf" "$d/e.axf"
same_files "$originals/a.elf" "$d/a.elf"

# --- --each: the edits onto each image's own configuration ------------------------------
d="$work/each"
mkdir -p "$d"
cp "$originals/a.elf" "$d/a.elf"
cp "$originals/b.s19" "$d/b.s19"
"${cli[@]}" write -i "$d/a.elf" -s panel_width=640 >/dev/null || fail "a.elf could not be written"
"${cli[@]}" write -i "$d/b.s19" -s panel_width=800 >/dev/null || fail "b.s19 could not be written"
expect 0 "$(printf 'OK\t%s\nOK\t%s' "$d/a.elf" "$d/b.s19")"$'\n2 of 2 files configured, 0 failed, 0 skipped.' \
  configure --each -s panel_height=480 "$d/a.elf" "$d/b.s19"
expect 0 $'640\n480' get -i "$d/a.elf" panel_width panel_height
expect 0 $'800\n480' get -i "$d/b.s19" panel_width panel_height
# A dry run says what each would change and writes nothing; a fragment
# (-c) applies as an edit; JSON as configure's.
cp "$d/a.elf" "$work/each-before.elf"
config() { local file="$1"; shift; { echo '# 62811cli configuration 1'; printf '%s\n' "$@"; } >"$file"; }
config "$work/fragment.cfg" 'panel_height = 240'
expect 0 "$(printf 'OK\t%s\t' "$d/a.elf")"'3 bytes differ'$'\nDry run: 1 of 1 files would be configured (1 would change), 0 would fail, 0 skipped; nothing was written.' \
  configure --each --dry-run -c "$work/fragment.cfg" -s frame_rate=60 "$d/a.elf"
same_files "$work/each-before.elf" "$d/a.elf"
json 0 configure-each '
assert [f["result"] for f in doc["files"]] == ["ok", "ok"], doc
' configure --each --json -c "$work/fragment.cfg" "$d/"
expect 0 $'640\n240' get -i "$d/a.elf" panel_width panel_height
expect 0 $'800\n240' get -i "$d/b.s19" panel_width panel_height
expect 2 '' configure --each -i "$d/a.elf" "$d/b.s19"
expect_stderr "62811cli: configure --each takes no -i SOURCE: each image keeps its own configuration"

# --- a folder that holds no image; --quiet -----------------------------------------------
d="$work/noimage"
mkdir -p "$d/empty"
cp "$originals/notes.txt" "$d/"
expect 0 "$(printf 'Skipped\t%s' "$d/notes.txt")"$'\n0 of 1 files configured, 0 failed, 1 skipped.' configure "$d/"
[ "$(tr -d '\r' <"$work/stderr")" = "62811cli: folder \"$d/\" holds no image" ] ||
  { fail "configure on a folder without an image"; sed 's/^/  /' "$work/stderr"; }
expect 3 "$(printf 'Skipped\t%s' "$d/notes.txt")"$'\n0 of 1 files configured, 0 failed, 1 skipped.' configure --strict "$d/"
expect 3 '0 of 0 files configured, 0 failed, 0 skipped.' configure --strict "$d/empty"
expect_stderr "62811cli: folder \"$d/empty\" holds no image"
cp "$originals/a.elf" "$d/a.elf"
expect 0 '' configure --quiet --strict "$d/"
expect 3 '' configure --quiet "$d/notes.txt"
expect_stderr "62811cli: File \"$d/notes.txt\" could not be saved because: The file does not contain any configuration data."
expect 0 '' write --quiet -i "$d/a.elf" -s panel_width=640
expect 0 '640' get -i "$d/a.elf" panel_width
# write --json: what the edits changed, before and after.
json 0 write '
assert doc["file"] == doc["saved_to"] == w + "/noimage/a.elf" and doc["dry_run"] is False, doc
assert [s["key"] for s in doc["settings"]] == ["frame_rate", "required_memory", "panel_width", "line_byte_count"], doc["settings"]
width = doc["settings"][2]
assert width["before"] == {"value": 640, "text": "640"} and width["after"] == {"value": 320, "text": "320"}, width
assert doc["registers"] == [{"register": 4, "before": 79, "after": 39}, {"register": 28, "before": 80, "after": 40}], doc["registers"]
' write --json -i "$d/a.elf" -s panel_width=320
expect 0 '320' get -i "$d/a.elf" panel_width

# --- odd names: C-quoted on the lines, as they are with -z, exact in JSON ---------------
# (POSIX only: Windows takes no tab or newline in a name.)
case " ${cli[*]} " in *wine-run.sh*) ;; *)
  d="$work/odd"
  mkdir -p "$d"
  for name in $'a\tb.elf' $'new\nline.elf' $'plain \xc3\xa9.elf' $'\xff.elf'; do
    cp "$originals/a.elf" "$d/$name"
  done
  expect 0 "$(printf 'OK\t"%s"\nOK\t"%s"\nOK\t%s\nOK\t"%s"' "$d/a\\tb.elf" "$d/new\\nline.elf" \
    "$d/plain é.elf" "$d/\\377.elf")"$'\n4 of 4 files configured, 0 failed, 0 skipped.' configure "$d/"
  "${cli[@]}" configure -z -s panel_width=640 "$d/" >"$work/odd.out" 2>"$work/stderr" || fail "configure -z exited $?"
  printf 'OK\t%s\0' "$d/"$'a\tb.elf' "$d/"$'new\nline.elf' "$d/plain é.elf" "$d/"$'\xff.elf' >"$work/odd.want"
  printf '4 of 4 files configured, 0 failed, 0 skipped.\0' >>"$work/odd.want"
  cmp -s "$work/odd.want" "$work/odd.out" || { fail "configure -z"; od -c "$work/odd.out" | head -5; }
  for f in $'a\tb.elf' $'\xff.elf'; do expect 0 '640' get -i "$d/$f" 34; done
  json 0 configure-odd '
files = doc["files"]
assert [f["path"] for f in files] == [w + "/odd/" + n for n in ["a\tb.elf", "new\nline.elf", "plain \u00e9.elf", "\ufffd.elf"]], files
assert [f.get("path_bytes") for f in files] == [None, None, None, w + "/odd/\\377.elf"], files
' configure --json "$d/"
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures configure test(s) failed"
  exit 1
fi
echo "configure tests passed"
