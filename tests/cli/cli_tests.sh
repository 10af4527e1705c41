#!/bin/bash
# Runs 62811cli as a user would and compares what it prints and its exit
# status.  Usage: cli_tests.sh WORKDIR CLI [EMULATOR...]
# (CLI may be an emulator followed by the program: wine-run.sh 62811cli.exe)
set -u
work="$1"; shift
cli=("$@")
mkdir -p "$work"
. "$(dirname "$0")/cli_helpers.sh"
# The cases that need a POSIX system (FIFOs, /dev/full, /dev/zero, ulimit,
# signals) are left out when the Windows program runs under Wine.
posix=1
case " ${cli[*]} " in *wine-run.sh*) posix=0 ;; esac

# --- get: value texts, one per line ------------------------------------------
# The starting configuration: frame rate 70, line byte count 40.
expect 0 $'6000000\n70\n40\n62811' get 2 5 67 1
expect 0 $'6000000\n70\n40\n62811' get clki_frequency frame_rate LINE_BYTE_COUNT controller
expect 0 $'000D0000\n00000046\n500\n0' get 4 3 6 7
# 640 wide: the frame rate and the line byte count follow the edit, as the
# Panel page recomputes them: 6000000 / ((2 + 240) x (32 + 640)) = 36,
# 640 / 8 = 80; --no-derive keeps them as stored; --derive stays accepted.
expect 0 $'640\n80\n36' get -s 34=640 34 67 5
expect 0 $'640\n80\n36' get -s panel_width=640 --derive 34 67 5
expect 0 $'640\n40\n70' get -s 34=640 --no-derive 34 67 5
# A frame rate or line byte count the run sets stays as given.
expect 0 $'640\n80\n50' get -s 34=640 -s frame_rate=50 34 67 5
expect 0 $'640\n99\n36' get -s 34=640 -r 0x1C=99 34 67 5
expect 0 $'TFT/Q-MIM\n12-Bit' get -r 1=0x81 15 22
expect 0 $'25175000\n25175000' get -s 2=25175000 2 9
expect 0 $'Format 2\n8-Bit' get -r 1=0x21 -s 12=1 12 22
# Value names, letter case ignored; 0x-hexadecimal.
expect 0 $'TFT/Q-MIM\nActive High\nColor' get -s tft_stn=tft/q-mim -s fpline_polarity='active HIGH' -s color_mono=Color 15 18 17
expect 0 $'STN\n00001000' get -s tft_stn=stn -s display_buffer_address=0x1000 15 4
# --clamp: every edit as the model takes it, unknown ids and registers
# outside 00h-1Fh ignored, a register value cut to its byte.
expect 0 '40' get --clamp -s 99=5 -s -3=1 67
expect 0 $'1F\n000000AB' get --clamp -r 0x18=0x1F -r 40=7 -s 3=0xAB 60 3
expect 0 $'0\n0\n0A' get --clamp -r -1=0xFF -r -0x20=1 -r 0x18=0x0A 13 14 60

# --- edits checked as the pages check an entry ----------------------------------
# Refused (exit 2, one line: the edit, the page's error line, the bounds the
# line does not give), with nothing printed on standard output.
while IFS='|' read -r edit message; do
  expect 2 '' get $edit 34
  expect_stderr "62811cli: $edit: $message"
done <<'EOF'
-s 34=7|ERROR: "7" is not a valid Horz Size (must be between 32 and 1024)!
-s panel_height=0|ERROR: "0" is not a valid Vert Size (must be between 1 and 1024)!
-s 6=70000|ERROR: "70000" is not a valid LCD Pwr Off Time! (0 to 65535 ms)
-s 2=390000|ERROR: "390000" is not a valid CLKI Timing! (391000 to 120000999 Hz)
-s 23=16|ERROR: "16" is not a valid Bits-Per-Pixel! (one of 1, 2, 4, 8)
-s tft_stn=2|ERROR: "2" is not a valid TFT/STN! (0=STN, 1=TFT/Q-MIM)
-s tft_stn=lcd|"lcd" is neither a number nor a value name (0=STN, 1=TFT/Q-MIM)
-s 99=1|no setting is called "99" (62811cli list shows the keys and ids)
-s nosuch=1|no setting is called "nosuch" (62811cli list shows the keys and ids)
-s product_code=1|no page writes this setting (-r writes its register; --clamp writes it as the model takes it)
-r 40=1|there is no register 40 (the registers are 00h to 1Fh)
-r 3=0x100|a register holds 00h to FFh
EOF
# Brought to what the Panel page makes of the entry, with its note.
expect 0 '48' get -s 34=33 34
expect_stderr "62811cli: -s 34=33: NOTE: The panel width was rounded up to the closest allowable value."
expect 0 '280' get -s 39=300 39
expect_stderr "62811cli: -s 39=300: NOTE: The Horizontal Non-Display Period was set to the closest allowable value."
expect 2 '' get 99
expect_stderr 'no setting is called "99"'

# --- list: keys, ids, values, units, entries, value names -------------------
# One line per setting asked for, after a header; columns of fixed width.
out="$("${cli[@]}" list tft_stn 6 -s tft_stn=TFT/Q-MIM | tr -d '\r')"
want="KEY                       ID  VALUE                  UNIT    ENTRY                        VALUE NAMES
tft_stn                   15  1 (TFT/Q-MIM)          -       0 or 1                       0=STN, 1=TFT/Q-MIM
lcd_power_off_delay        6  500                    ms      0 to 65535                   "
[ "$out" = "$want" ] || { fail "list tft_stn 6"; diff <(echo "$want") <(echo "$out") | sed 's/^/  /'; }
[ "$("${cli[@]}" list | tr -d '\r' | wc -l)" = 68 ] || fail "list should print a header and 67 settings"
expect 2 '' list nosuch
# The JSON document: a format and version, every setting with its key.
"${cli[@]}" list --json -s panel_width=640 | tr -d '\r' >"$work/list.json"
python3 - "$work/list.json" <<'EOF' || fail "list --json"
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["format"] == "62811cli list" and doc["version"] == 1, doc.keys()
rows = {s["key"]: s for s in doc["settings"]}
assert len(rows) == 67 and [s["id"] for s in doc["settings"]] == list(range(1, 68))
assert rows["panel_width"]["value"] == 640 and rows["panel_width"]["unit"] == "pixels"
assert rows["clki_frequency"]["unit"] == "Hz" and rows["clki_frequency"]["value"] == 6000000
assert rows["tft_stn"]["values"] == [{"value": 0, "name": "STN"}, {"value": 1, "name": "TFT/Q-MIM"}]
assert rows["product_code"]["writable"] is False and rows["line_byte_count"]["value"] == 80
EOF

# --- check: the lines as they stand, exit 1 on an error line -----------------
expect 0 '' check
expect 1 'ERROR: SW Power Save is set to a RESERVED value of 2.' check -r 3=6
expect 0 'Warning: REG[1Bh] bits 2, 5 set, but should be RESERVED.' check -r 0x1B=0x24
expect 1 $'ERROR: 8 bits-per-pixel is invalid when in monochrome mode.\nWarning: Total Avail Vid Mem is 40 KB, but 75 KB is required.' check -s 23=8

# --- show ----------------------------------------------------------------------
out="$("${cli[@]}" show | tr -d '\r')"
first="$(printf '%s\n' "$out" | head -1)"
[ "$first" = "320x240x1bpp 70Hz Mono 4-Bit STN, Disabled (PCLK=6.000MHz)" ] ||
  { echo "FAIL: show summary: $first"; failures=$((failures + 1)); }
for line in '  [Bit7]  TFT/STN = STN ' '  [Bits1:0]  Data Width Bits = 4-Bit ' \
            'Register 001Bh breakdown:' '  [Bits4:0]  GPIO Config = 00h '; do
  printf '%s\n' "$out" | grep -qxF -- "$line" ||
    { echo "FAIL: show lacks the line '$line'"; failures=$((failures + 1)); }
done
[ "$(printf '%s\n' "$out" | grep -c 'breakdown:')" = 27 ] ||
  { echo "FAIL: show should list 27 breakdowns"; failures=$((failures + 1)); }

# --- images ------------------------------------------------------------------------
# A big-endian block in 300 bytes of filler: CLKI 25000 kHz, register address
# bytes 00 0D FF E0, display buffer 000C0000, frame rate 72.
image="$work/big.elf"
{
  head -c 100 /dev/zero | tr '\0' '\245'
  printf '6281 HAL EXE\0\0\0\0\x12\x34\x00\x42'
  printf '\x00\x04\x20\x07\x4f\xef\x00\x00\x00\x01\x02\x00\x00\x00\x00\x00'
  printf '\x00\x00\x00\xff\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  printf '\x00\x00\x61\xa8\x00\x0c\x00\x00\x00\x0d\xff\xe0\x00\x48'
  head -c 134 /dev/zero | tr '\0' '\245'
} >"$image"
# As loaded, nothing recomputed; --derive: 25000000 / ((2 + 240) x (32 + 640)) = 153.
expect 0 $'25000000\nE0FF0D00\n000C0000\n72\n640\n0' get -i "$image" 2 3 4 5 34 67
expect 0 $'153\n80' get -i "$image" --derive 5 67
printf 'hello, no block here\n' >"$work/plain.exe"
expect 3 '' get -i "$work/plain.exe" 2
expect_stderr "62811cli: File \"$work/plain.exe\" could not be opened because: The file does not contain any configuration data."
expect 3 '' check -i "$work/missing.elf"
expect_stderr "62811cli: File \"$work/missing.elf\" could not be opened because: "
# A write whose edit is refused leaves the image byte for byte (and its
# copy unmade); an accepted one saves.
cp "$image" "$work/refused.elf"
expect 2 '' write -i "$work/refused.elf" -s 34=640 -s 23=16
cmp -s "$image" "$work/refused.elf" || fail "a refused write changed the image"
expect 2 '' write -i "$work/refused.elf" -o "$work/refused-copy.elf" -s 6=70000
[ ! -e "$work/refused-copy.elf" ] || fail "a refused write made the copy"
expect 0 "Configuration data saved in file \"$work/refused.elf\"." write -i "$work/refused.elf" -s 34=320
expect 0 '320' get -i "$work/refused.elf" 34

# --- usage errors ----------------------------------------------------------------
expect 2 ''
expect 2 '' frobnicate
expect 2 '' get
expect 2 '' get x
expect 2 '' get -s 3 2
expect 2 '' get -s 2=-1 2
expect 2 '' get -s 2=0x100000000 2
expect 2 '' check -i
expect 2 '' show extra
expect_stderr '62811cli: show takes no argument "extra" (see 62811cli show --help)'
[ "$(tr -d '\r' <"$work/stderr" | wc -l)" = 1 ] || fail "a usage error should be one line"
expect 2 '' frobnicate
expect_stderr '62811cli: unknown verb "frobnicate" (see 62811cli --help)'

# --- every error is one line that begins "62811cli: " ------------------------------
# error_line STATUS LINE ARGS...: 62811cli ARGS exits STATUS with nothing on
# standard output and LINE alone on standard error (LINE ending in '*': a
# line that begins with the rest, where the system gives the reason).
error_line() {
  local status="$1" line="$2"; shift 2
  expect "$status" '' "$@"
  local got; got="$(tr -d '\r' <"$work/stderr")"
  case "$line" in
    *'*') [[ "$got" == "${line%'*'}"* ]] && [ "$(wc -l <"$work/stderr")" = 1 ] ;;
    *) [ "$got" = "$line" ] ;;
  esac || { fail "62811cli $*: standard error is not the line: $line"; sed 's/^/  /' "$work/stderr"; }
}
mkdir -p "$work/errors/folder.def"
error_line 3 "62811cli: File \"$work/plain.exe\" could not be opened because: The file does not contain any configuration data." \
  get -i "$work/plain.exe" 2
error_line 3 "62811cli: File \"$work/errors/none.elf\" could not be opened because: *" get -i "$work/errors/none.elf" 2
error_line 3 "62811cli: Failed to create file $work/errors/none/x.cfg: *" save-config -o "$work/errors/none/x.cfg"
error_line 3 "62811cli: Failed to create file $work/errors/none/x.csv: *" export csv -o "$work/errors/none/x.csv"
error_line 3 "62811cli: The panel DEF file is not a regular file." panels --def "$work/errors/folder.def"
error_line 3 "62811cli: \"$work/errors/none.def\" could not be opened: No such file or directory" \
  panels --def "$work/errors/none.def"
# Registers as the messages name them: 01h, 1Fh.
expect 0 $'TFT/Q-MIM\n12-Bit' get -r 01h=81h 15 22
expect 0 'Warning: REG[1Bh] bits 2, 5 set, but should be RESERVED.' check -r 1Bh=24H
printf '# 62811cli configuration 1\nreg 01h = 81h\nreg 18h bits 0Fh = 0Ah\n' >"$work/errors/hex.cfg"
expect 0 $'TFT/Q-MIM\n0A' get -c "$work/errors/hex.cfg" 15 60
expect 2 '' get -r 20h=1 2
expect_stderr '62811cli: -r 20h=1: there is no register 20h (the registers are 00h to 1Fh)'

# --- option forms: one table per verb, parsed GNU-style ------------------------------
# --opt=value, attached short values, a required value whatever it looks
# like, "--" ending the options; the edits in command-line order.
expect 0 $'640\n80' get -spanel_width=640 34 67
expect 0 $'640\n80' get -s panel_width=640 -- 34 67
expect 0 'TFT/Q-MIM' get -r01h=81h 15
expect 0 '640' get -i"$image" 34
expect 0 '640' get --format=raw -i "$image" 34
expect 0 '320' get -s 34=640 -s panel_width=320 34
expect 0 '40' get --clamp -s -3=1 67
[ "$("${cli[@]}" export csv --eol=lf -o- | head -1)" = "Comma-Separated Value information generated by 62811CFG.EXE (Build 10)" ] ||
  fail "export csv --eol=lf -o- did not write the CSV to standard output in LF lines"
mkdir -p "$work/forms"
pushd "$work/forms" >/dev/null || exit 1
cp "$image" forms.elf
expect 0 'Configuration data saved in file "--clamp".' write -i forms.elf -o --clamp
[ -f ./--clamp ] || fail "write -o --clamp did not save into a file named --clamp"
popd >/dev/null || exit 1
# One message of each kind, naming the option and the verb.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  expect 2 '' $args
  expect_stderr "62811cli: $message (see 62811cli ${args%% *} --help)"
done <<'EOF'
configure --jobs|option --jobs needs a value
write -i x.elf -o|option -o needs a value
export --foo csv|unknown option --foo for export
export csv --json|unknown option --json for export
get --jobs=4 2|unknown option --jobs for get
get --json=yes 2|option --json takes no value
diff -i x.elf a b|unknown option -i for diff
export csv -o a -o b|only one -o FILE may be given
get -i a -i b 2|only one -i IMAGE may be given
EOF
# --help where an option may stand, not as an option's value.
[ "$("${cli[@]}" get -s 34=640 --help | tr -d '\r' | head -1)" = "usage: 62811cli get   [-i IMAGE] [EDITS] [--json] KEY..." ] ||
  fail "get ... --help prints no help"
expect 3 '' get -i --help 2
expect_stderr "62811cli: File \"--help\" could not be opened because: "

# --- over-long values: a message repeats 80 bytes of them and "..." ------------------
x80="$(printf '%080d' 0 | tr 0 x)"
names='(0=STN, 1=TFT/Q-MIM)'
expect 2 '' get -s "tft_stn=${x80}yyyy" 15
[ "$(tr -d '\r' <"$work/stderr")" = "62811cli: -s tft_stn=$x80...: \"$x80...\" is neither a number nor a value name $names" ] ||
  { fail "a long -s value is not cut in its message"; head -c 400 "$work/stderr"; echo; }
# A value of a million bytes in a text configuration: one short line.
{ echo '# 62811cli configuration 1'; printf 'tft_stn = '; head -c 1000000 /dev/zero | tr '\0' x; echo; } >"$work/errors/long.cfg"
expect 2 '' get -c "$work/errors/long.cfg" 15
[ "$(tr -d '\r' <"$work/stderr")" = "62811cli: $work/errors/long.cfg:2: tft_stn = $x80...: \"$x80...\" is neither a number nor a value name $names" ] ||
  { fail "a long value in -c is not cut in its message"; head -c 400 "$work/stderr"; echo; }
expect 2 '' get "no_such_key_${x80}"
expect_stderr "62811cli: no setting is called \"no_such_key_${x80:12}...\""

# --- help and version -------------------------------------------------------------
expect 0 '62811cli 2.00 (Build 10)' --version
for args in "show --help" "help show" "show -i x.elf -h"; do
  # shellcheck disable=SC2086
  out="$("${cli[@]}" $args | tr -d '\r')"; rc=$?
  [ $rc = 0 ] && [ "$(head -1 <<<"$out")" = "usage: 62811cli show  [-i IMAGE] [EDITS] [--json]" ] &&
    grep -qF -- "  -s KEY=VALUE  write a setting by key or id" <<<"$out" ||
    { fail "62811cli $args: status $rc"; head -3 <<<"$out" | sed 's/^/  /'; }
done
# write needs its image: its help does not speak of starting without one.
"${cli[@]}" write --help | tr -d '\r' | grep -qF "Without -i IMAGE" && fail "write --help speaks of starting without -i IMAGE"
"${cli[@]}" get --help | tr -d '\r' | grep -qF "Without -i IMAGE the configuration is the one the main window starts with." ||
  fail "get --help lacks the starting configuration"
"${cli[@]}" --help | tr -d '\r' | grep -qxF "  62811cli --version                 the program's version and build" ||
  fail "--help lacks --version"
expect 2 '' help frobnicate

# --- panel definition files: only a regular file of at most 1 MiB is read ----------
rm -rf "$work/defs" && mkdir -p "$work/defs/folder.def"
head -c 1048577 /dev/zero | tr '\0' '#' >"$work/defs/big.def"
limit=10
expect 3 '' panels --def "$work/defs/folder.def"
expect_stderr "The panel DEF file is not a regular file."
expect 3 '' panels --def "$work/defs/big.def"
expect_stderr "The panel DEF file is larger than 1 MiB."
if [ $posix = 1 ]; then
  mkfifo "$work/defs/fifo.def"
  expect 3 '' panels --def "$work/defs/fifo.def"       # no writer: opening must not wait
  expect_stderr "The panel DEF file is not a regular file."
  expect 3 '' panels --def /dev/zero                    # no end: must not be read
  expect_stderr "The panel DEF file is not a regular file."
fi
limit=120
# The file read is named on standard error, the list alone on standard output.
printf 'VERSION 2\nPANEL "Named" STN 320 240 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n' \
  >"$work/defs/named.def"
expect 0 '  0  Named' panels --def "$work/defs/named.def"
[ "$(tr -d '\r' <"$work/stderr")" = "62811cli: read $work/defs/named.def" ] ||
  { fail "panels --def: standard error is"; sed 's/^/  /' "$work/stderr"; }

# --- standard output that cannot be written ------------------------------------
# A full device: the verb's status gives way to 3 and the reason.
if [ $posix = 1 ]; then
  cp "$image" "$work/saved.elf"
  for args in "show" "get 34" "check -r 3=6" "panels" "export csv -o -" "help" \
              "write -i $work/saved.elf"; do
    # shellcheck disable=SC2086
    timeout 10 "${cli[@]}" $args >/dev/full 2>"$work/stderr"
    rc=$?
    [ "$rc" = 3 ] || fail "62811cli $args >/dev/full exited $rc, wanted 3"
    want="62811cli: standard output could not be written: No space left on device"
    # panels first names the file it read: the one beside the program.
    [ "$args" = panels ] && want="62811cli: read $(dirname "${cli[-1]}")/PANELS.DEF"$'\n'"$want"
    [ "$(cat "$work/stderr")" = "$want" ] ||
      { fail "62811cli $args >/dev/full: standard error is"; sed 's/^/  /' "$work/stderr"; }
  done
  # Usage errors and file failures keep their status: nothing went to stdout.
  for case in "2:show extra" "3:get -i $work/plain.exe 2"; do
    # shellcheck disable=SC2086
    timeout 10 "${cli[@]}" ${case#*:} >/dev/full 2>"$work/stderr"
    rc=$?
    [ "$rc" = "${case%%:*}" ] || fail "62811cli ${case#*:} >/dev/full exited $rc, wanted ${case%%:*}"
    ! grep -q "standard output" "$work/stderr" || fail "62811cli ${case#*:} >/dev/full blamed standard output"
  done

  # A file-size limit is a write error, not the end of the program.
  (ulimit -f 1; exec timeout 10 "${cli[@]}" show >"$work/limited.txt" 2>"$work/stderr")
  rc=$?
  [ "$rc" = 3 ] || fail "show beyond the file-size limit exited $rc, wanted 3"
  expect_stderr "62811cli: standard output could not be written: File too large"

  # A reader that went away ends the program quietly with 141. The output
  # (12000 lines, 96000 bytes) is more than a pipe holds, so 62811cli is
  # still writing when head has left.
  ids=(); for _ in $(seq 12000); do ids+=(2); done
  timeout 10 "${cli[@]}" get "${ids[@]}" 2>"$work/stderr" | head -c 10 >/dev/null
  rc="${PIPESTATUS[0]}"
  [ "$rc" = 141 ] || fail "get ... | head -c 10: 62811cli exited $rc, wanted 141"
  [ ! -s "$work/stderr" ] || { fail "get ... | head -c 10 printed on standard error"; sed 's/^/  /' "$work/stderr"; }
  timeout 10 "${cli[@]}" show 2>"$work/stderr" | head -c 10 >/dev/null
  rc="${PIPESTATUS[0]}"
  # show's 6 KB may all fit in the pipe before head leaves: 0 or 141, never a word.
  [ "$rc" = 141 ] || [ "$rc" = 0 ] || fail "show | head -c 10: 62811cli exited $rc, wanted 141"
  [ ! -s "$work/stderr" ] || { fail "show | head -c 10 printed on standard error"; sed 's/^/  /' "$work/stderr"; }
  # A FIFO whose only reader is gone before show starts: the first write fails.
  rm -f "$work/nobody" && mkfifo "$work/nobody"
  exec 3<>"$work/nobody" 4>"$work/nobody" 3<&-
  timeout 10 "${cli[@]}" show >&4 2>"$work/stderr"
  rc=$?
  exec 4>&-
  [ "$rc" = 141 ] || fail "show into a pipe without reader exited $rc, wanted 141"
  [ ! -s "$work/stderr" ] || { fail "show into a pipe without reader printed on standard error"; sed 's/^/  /' "$work/stderr"; }
else
  # The Windows build too ends quietly with 141 when the reader of its output
  # goes away (its C library reports that as EINVAL or EIO, not EPIPE).
  ids=(); for _ in $(seq 12000); do ids+=(2); done
  timeout 30 "${cli[@]}" get "${ids[@]}" 2>"$work/stderr" | head -c 10 >/dev/null
  rc="${PIPESTATUS[0]}"
  [ "$rc" = 141 ] || fail "get ... | head -c 10: 62811cli.exe exited $rc, wanted 141"
  [ ! -s "$work/stderr" ] || { fail "get ... | head -c 10 printed on standard error"; sed 's/^/  /' "$work/stderr"; }
fi

[ $failures -eq 0 ] && echo "cli: all cases passed"
exit $((failures > 0))
