#!/bin/bash
# What 62811cli prints for scripts: the JSON documents, check --strict, the
# line ends of export --eol, the units of show and (for the Windows build)
# the wildcards it expands itself.  Usage: output_tests.sh WORKDIR CLI [EMULATOR...]
# (CLI may be an emulator followed by the program: wine-run.sh 62811cli.exe)
set -u
work="$1"; shift
cli=("$@")
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/cli_helpers.sh"
wine=0
case " ${cli[*]} " in *wine-run.sh*) wine=1 ;; esac

# --- get --json: each setting asked for, in the order given ---------------------
json 0 get '
keys = [s["key"] for s in doc["settings"]]
assert keys == ["panel_width", "clki_frequency", "tft_stn", "frame_rate"], keys
w, clki, tft, rate = doc["settings"]
assert w == {"key": "panel_width", "id": 34, "name": w["name"], "value": 640, "text": "640",
             "unit": "pixels"}, w
assert clki["value"] == 6000000 and clki["unit"] == "Hz" and clki["id"] == 2, clki
assert tft["value"] == 1 and tft["text"] == "TFT/Q-MIM" and tft["unit"] == "", tft
# 6000000 / ((2 + 240) x (32 + 640)) = 36: the derived value follows the edit
assert rate["value"] == 36 and rate["unit"] == "Hz", rate
' get --json -s panel_width=640 -s tft_stn=tft/q-mim panel_width 2 tft_stn frame_rate
# A refused edit or an unknown key: exit 2 and no document at all.
expect 2 '' get --json nosuch
expect 2 '' get --json -s 34=7 34

# --- show --json: the summary, every setting, every register, the checks --------
json 0 show '
assert doc["summary"] == "320x240x1bpp 70Hz Mono 4-Bit STN, Disabled (PCLK=6.000MHz)", doc["summary"]
assert [s["id"] for s in doc["settings"]] == list(range(1, 68))
rows = {s["key"]: s for s in doc["settings"]}
assert rows["display_buffer_address"]["value"] == 0xD0000, rows["display_buffer_address"]
assert rows["required_memory"]["unit"] == "bytes" and rows["required_memory"]["value"] == 9600
assert [r["index"] for r in doc["registers"]] == list(range(32))
mode0 = doc["registers"][1]
assert mode0["value"] == 4 and mode0["name"] == "Mode Register 0 Register", mode0
assert "[Bit7]  TFT/STN = STN" in mode0["breakdown"], mode0["breakdown"]
assert "[Bits1:0]  Data Width Bits = 4-Bit" in mode0["breakdown"], mode0["breakdown"]
assert doc["checks"] == {"errors": [], "warnings": []}, doc["checks"]
' show --json
json 0 show_edited '
assert doc["registers"][3]["value"] == 6
assert doc["checks"]["errors"] == ["ERROR: SW Power Save is set to a RESERVED value of 2."]
' show -r 3=6 --json

# --- check --json and --strict ------------------------------------------------------
# Errors fail; warnings fail only with --strict; the text and the document
# give the same lines and the same status.
while IFS='|' read -r status args errors warnings; do
  json "$status" check "
assert doc['errors'] == $errors and doc['warnings'] == $warnings, (doc['errors'], doc['warnings'])
assert doc['passed'] == ($status == 0) and doc['strict'] == ('--strict' in '$args'), doc
" check --json $args
  want="$(python3 -c "print('\n'.join($errors + $warnings))")"
  expect "$status" "$want" check $args
done <<'EOF'
0||[]|[]
0|--strict|[]|[]
0|-r 0x1B=0x24|[]|["Warning: REG[1Bh] bits 2, 5 set, but should be RESERVED."]
1|--strict -r 0x1B=0x24|[]|["Warning: REG[1Bh] bits 2, 5 set, but should be RESERVED."]
1|-r 3=6|["ERROR: SW Power Save is set to a RESERVED value of 2."]|[]
1|-r 3=6 --strict|["ERROR: SW Power Save is set to a RESERVED value of 2."]|[]
1|-s 23=8|["ERROR: 8 bits-per-pixel is invalid when in monochrome mode."]|["Warning: Total Avail Vid Mem is 40 KB, but 75 KB is required."]
EOF
expect 2 '' check --strict extra

# --- panels --json --------------------------------------------------------------------
# A definition file of our own: a panel whose name is not UTF-8 (Latin-1
# e-acute) must not break the document, a disqualified one keeps its reason
# (the file is a DEBUG.DEF), and version 1 gives the version error.
mkdir -p "$work/defs"
{
  printf 'VERSION 1\n'
  printf 'PANEL "Caf\351 STN" STN 320 240 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n'
  printf 'PANEL "Short"     TFT 320 240 F 9 F n T n 6000 -2 -2 -2 -2 15 -2 L 1 -2 L F 40 2\n'
} >"$work/defs/DEBUG.DEF"
json 0 panels '
assert doc["loaded"] is True and doc["file_version"] == 1
assert doc["version_error"] == "ERROR: Version 2 of DEBUG.DEF is required (you are currently using version 1).", doc["version_error"]
first, second = doc["panels"]
assert first == {"index": 0, "name": "Caf\ufffd STN", "disqualified": False}, first
assert second["index"] == 1 and second["name"] == "Short" and second["disqualified"] is True
assert second["reason"] == "Short is disqualified: FPLINEStart < 16.", second
' panels --json --def "$work/defs/DEBUG.DEF"
# The shipped PANELS.DEF beside the program: version 2, no error.
json 0 panels_shipped '
assert doc["loaded"] is True and doc["version_error"] is None and len(doc["panels"]) > 0
assert all(not p["disqualified"] and "reason" not in p for p in doc["panels"])
' panels --json
expect 2 '' panels --json --jsn

# --- export --eol: the bytes of every kind ----------------------------------------------
# crlf (the default) ends every line in CR LF, as the program writes; lf
# leaves the line feeds alone and is the same text without its CRs. Through
# -o - (standard output in binary mode on Windows) and into a file alike.
for kind in appcfg chip wince generic csv html; do
  "${cli[@]}" export "$kind" -o - >"$work/default.out" 2>"$work/stderr" || fail "export $kind"
  "${cli[@]}" export "$kind" --eol crlf -o - >"$work/crlf.out" 2>"$work/stderr" || fail "export $kind --eol crlf"
  "${cli[@]}" export "$kind" --eol lf -o "$work/lf.out" 2>"$work/stderr" || fail "export $kind --eol lf -o"
  "${cli[@]}" export "$kind" -o - --eol lf >"$work/lf-stdout.out" 2>"$work/stderr" || fail "export $kind -o - --eol lf"
  cmp -s "$work/default.out" "$work/crlf.out" || fail "export $kind: --eol crlf is not the default"
  cmp -s "$work/lf.out" "$work/lf-stdout.out" || fail "export $kind --eol lf: file and standard output differ"
  [ -s "$work/lf.out" ] && ! grep -q $'\r' "$work/lf.out" || fail "export $kind --eol lf holds a CR"
  tr -d '\r' <"$work/crlf.out" | cmp -s - "$work/lf.out" || fail "export $kind: lf is not crlf without its CRs"
  lines="$(tr -cd '\n' <"$work/crlf.out" | wc -c)"
  pairs="$(grep -c $'\r$' "$work/crlf.out")"
  [ "$lines" -gt 0 ] && [ "$lines" = "$pairs" ] || fail "export $kind: $pairs of $lines lines end in CR LF"
done
expect 2 '' export chip --eol cr -o -
expect_stderr '62811cli: --eol takes lf or crlf, not "cr" (see 62811cli export --help)'
expect 2 '' export chip -o - --eol

# --- show: every value in a unit that is true -------------------------------------------
# The clocks are kept in Hz and shown in MHz as the Clocks page shows them,
# with three decimals (six where the value is not a whole number of kHz); the
# memory in bytes; hexadecimal values with 0x. The other lines stay.
show_lines() {
  "${cli[@]}" show "$@" 2>"$work/stderr" | tr -d '\r' >"$work/show.txt" || fail "show $*"
}
show_has() {
  grep -qxF -- "$1" "$work/show.txt" || { fail "show lacks the line '$1'"; grep -F -- "${1:6:12}" "$work/show.txt" | sed 's/^/  got: /'; }
}
show_lines
for line in '   2  CLKI Timing            6.000 MHz' \
            '   3  Phys Reg Addr          0x00000046' \
            '   4  Phys Buff Addr         0x000D0000' \
            '   5  Frame Rate             70 Hz' \
            '   6  LCD Pwr Off Time       500 ms' \
            '   8  Req VRAM               9600 bytes' \
            '   9  Pixel Clock            6.000 MHz' \
            '  10  Mem Clock              6.000 MHz' \
            '  11  Total Avail Vid Mem    40960 bytes' \
            '  15  TFT/STN                STN' \
            '  23  Bits-Per-Pixel         1 BPP' \
            '  34  Horz Size              320 pixels' \
            '  60  GPIO Config            0x00' \
            '  61  GPIO Status            0x00' \
            '  67  Line Byte Count        40' \
            '  REG[18h] = 00h  GPIO Configuration Control Register' \
            '  [Bits4:0]  GPIO Config = 00h '; do
  show_has "$line"
done
[ "$(head -1 "$work/show.txt")" = "320x240x1bpp 70Hz Mono 4-Bit STN, Disabled (PCLK=6.000MHz)" ] ||
  fail "show's summary changed: $(head -1 "$work/show.txt")"
! grep -q '[0-9] MHz$' <(grep -v '\.[0-9]* MHz$' "$work/show.txt") || fail "show prints a clock in Hz with MHz"
show_lines -s clki_frequency=25175000 -r 0x18=0x1F -s display_buffer_address=0x1000
show_has '   2  CLKI Timing            25.175 MHz'
show_has '  60  GPIO Config            0x1F'
show_has '   4  Phys Buff Addr         0x00001000'
# PivotScan on, PCLK select 2: 25175000 / 4 = 6293750 Hz, not a whole kHz.
show_lines --clamp -s 2=25175000 -s 63=1 -s 66=2
show_has '   9  Pixel Clock            6.293750 MHz'
show_has '  10  Mem Clock              6.293750 MHz'

# --- wildcards: the Windows build expands them itself --------------------------------------
# configure's file operands: under Wine (no shell between) 62811cli.exe
# expands * and ? in the last component, letter case ignored, in name order,
# a leading dot only by a dot; a pattern that matches nothing stays as given
# and fails as a file that cannot be opened. Natively the shell has already
# expanded what it would: a * that reaches the program was quoted, and names
# a file called so.
fixtures="$(cd "$(dirname "$0")/../imagefiles/fixtures" && pwd)"
dir="$work/wild"
rm -rf "$dir" && mkdir -p "$dir"
for name in b.ELF a.elf c.elf .hidden.elf keep.s9; do cp "$fixtures/hal-m68k.elf" "$dir/$name"; done
cp "$dir/a.elf" "$work/original.elf"
width_of() { "${cli[@]}" get -i "$1" panel_width 2>/dev/null | tr -d '\r'; }
"${cli[@]}" configure -s panel_width=640 "$dir/*.elf" >"$work/wild.txt" 2>"$work/stderr"
rc=$?
if [ $wine = 1 ]; then
  [ $rc = 0 ] || { fail "configure DIR/*.elf exited $rc, wanted 0"; sed 's/^/  /' "$work/wild.txt" "$work/stderr"; }
  for name in a.elf b.ELF c.elf; do
    [ "$(width_of "$dir/$name")" = 640 ] || fail "configure DIR/*.elf left $name"
  done
  for name in .hidden.elf keep.s9; do
    cmp -s "$work/original.elf" "$dir/$name" || fail "configure DIR/*.elf changed $name"
  done
  # One result line per file, in name order.
  order="$(tr -d '\r' <"$work/wild.txt" | grep -oE '(a\.elf|b\.ELF|c\.elf|hidden)' | tr '\n' ' ')"
  [ "$order" = "a.elf b.ELF c.elf " ] || fail "configure DIR/*.elf: results in the order '$order'"
  "${cli[@]}" configure -s panel_width=320 "$dir/a.e?f" "$dir/nothing*.elf" >"$work/wild.txt" 2>"$work/stderr"
  rc=$?
  [ $rc = 3 ] || fail "configure with a pattern that matches nothing exited $rc, wanted 3"
  cat "$work/wild.txt" "$work/stderr" | tr -d '\r' | grep -qF "nothing*.elf" ||
    fail "configure did not report the pattern that matches nothing"
  [ "$(width_of "$dir/a.elf")" = 320 ] || fail "configure DIR/a.e?f left a.elf"
  [ "$(width_of "$dir/b.ELF")" = 640 ] || fail "configure DIR/a.e?f took b.ELF"
else
  [ $rc = 3 ] || fail "configure with a quoted * exited $rc, wanted 3"
  for name in a.elf b.ELF c.elf .hidden.elf keep.s9; do
    cmp -s "$work/original.elf" "$dir/$name" || fail "configure with a quoted * changed $name"
  done
fi

# --- write -o -: the new image on standard output ---------------------------------------
# The same bytes as a copy saved into a file, into a file or a pipe; nothing
# else on standard output, the source as it was.
fixtures="$(cd "$(dirname "$0")/../imagefiles/fixtures" && pwd)"
for image in hal-m68k.elf hal-palm.prc hal-m68k.s9; do
  cp "$fixtures/$image" "$work/source-$image"
  timeout "$limit" "${cli[@]}" write --no-derive -i "$work/source-$image" -s panel_width=640 \
    -o "$work/copy-$image" >/dev/null 2>&1 || fail "write -o $image: status $?"
  timeout "$limit" "${cli[@]}" write --no-derive -i "$work/source-$image" -s panel_width=640 \
    -o - >"$work/out-$image" 2>"$work/stderr" || fail "write -o - of $image: status $?"
  cmp -s "$work/out-$image" "$work/copy-$image" ||
    fail "write -o - of $image: $(stat -c %s "$work/out-$image") bytes, not the copy's $(stat -c %s "$work/copy-$image")"
  timeout "$limit" "${cli[@]}" write --no-derive -i "$work/source-$image" -s panel_width=640 \
    -o - 2>/dev/null | cat >"$work/piped-$image"
  cmp -s "$work/piped-$image" "$work/copy-$image" || fail "write -o - of $image into a pipe differs from the copy"
  cmp -s "$work/source-$image" "$fixtures/$image" || fail "write -o - changed its source $image"
  [ ! -e "$work/-" ] && [ ! -e ./- ] || fail "write -o - made a file named -"
done

[ $failures -eq 0 ] && echo "output: all cases passed"
exit $((failures > 0))
