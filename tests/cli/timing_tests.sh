#!/bin/bash
# 62811cli timing as a user runs it: the picture on standard output or in a
# file, from the starting configuration, an image and edits, read back as
# SVG; usage errors, an unreadable image and an unwritable file.
# Usage: timing_tests.sh WORKDIR CLI [EMULATOR...]
# (CLI may be an emulator followed by the program: wine-run.sh 62811cli.exe)
set -u
work="$1"; shift
cli=("$@")
fixtures="$(cd "$(dirname "$0")/../imagefiles/fixtures" && pwd)"
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/cli_helpers.sh"

# picture NAME STATUS TEXTS ARGS...: runs 62811cli timing ARGS into
# $work/NAME.svg, wants STATUS, then reads it as SVG: one document titled as
# the verb's picture, its three parts, and every line of TEXTS (a label, or
# "!label" for one that must not be shown) among the texts drawn.
picture() {
  local name="$1" status="$2" texts="$3"; shift 3
  timeout "$limit" "${cli[@]}" timing "$@" >"$work/$name.svg" 2>"$work/stderr"
  local rc=$?
  [ "$rc" = "$status" ] || { fail "62811cli timing $*: status $rc, wanted $status"; sed 's/^/  /' "$work/stderr"; }
  check_svg "$work/$name.svg" "$texts" || fail "62811cli timing $* (the picture)"
}

check_svg() {
  python3 - "$1" "$2" <<'PYTHON'
import sys
import xml.etree.ElementTree as ET
SVG = "{http://www.w3.org/2000/svg}"
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == SVG + "svg" and root.get("role") == "img", root.tag
assert root.find(SVG + "title").text == "Panel timing and display memory"
parts = [g.find(SVG + "title").text.split(":")[0] for g in root.findall(SVG + "g")]
assert parts == ["Horizontal timing (one line)", "Vertical timing (one frame)",
                 "Display memory"], parts
texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
bad = 0
for want in filter(None, sys.argv[2].split("\n")):
    shown = any(want.lstrip("!") in t for t in texts)
    if shown == want.startswith("!"):
        print("  %s: %r" % ("shown" if shown else "not shown", want.lstrip("!")))
        bad += 1
sys.exit(bad)
PYTHON
}

# --- the starting configuration ------------------------------------------------------
# 320 x 240 STN at 6 MHz: a line of 352 clocks (58.666 us), 242 lines
# (14.197 ms), 6000000 / (242 x 352) = 70 Hz, line byte count 320 / 8 = 40.
start='display 320 px, 53.333 µs
total 352 px, 58.666 µs
display 240 lines, 14.080 ms
total 242 lines, 14.197 ms
1 line = 352 px = 58.666 µs, frame rate 70 Hz
Display memory: 40960 bytes (40 KB) at 0x000D0000
0x0000 to 0x257F: 9600 bytes
Line byte count 40.
PivotScan off.
!(active low)'
picture start 0 "$start"
[ -s "$work/stderr" ] && fail "timing said something on standard error"
# -o - is standard output; -o FILE gets the same bytes, and says nothing.
timeout "$limit" "${cli[@]}" timing -o - >"$work/dash.svg" 2>"$work/stderr"
cmp -s "$work/start.svg" "$work/dash.svg" || fail "timing -o - differs from timing"
printf 'an older, longer file that the picture replaces%.0s\n' {1..2000} >"$work/out.svg"
expect 0 '' timing -o "$work/out.svg"
cmp -s "$work/start.svg" "$work/out.svg" || fail "timing -o FILE differs from timing"
# LF line ends on every system, as the document was made.
grep -q $'\r' "$work/out.svg" && fail "timing -o FILE has CR line ends"

# --- an image, as loaded -----------------------------------------------------------------
# The fixtures carry the starting record as the target program declares it:
# its frame rate 70, and the line byte count register 0 (nothing recomputed).
picture image 0 "$(printf '%s\n' "$start" | sed 's/^Line byte count 40\.$/Line byte count 0./')" \
  -i "$fixtures/hal-sh4.elf"
for image in hal-m68k.s9 hal-palm.prc hal-i686.exe; do
  picture "image-$image" 0 'total 352 px, 58.666 µs
Line byte count 0.' -i "$fixtures/$image"
done

# --- edits -------------------------------------------------------------------------------
# A TFT with 64 pixels of non-display: FPLINE active low from 24 pixels
# (4 us at 6 MHz), 40 more to the next line (6.666 us); 6000000 / (242 x
# 384) = 64 Hz.
tft='(active low)
non-display 64 px, 10.666 µs
FPLINE start 24 px, 4.000 µs
pulse and back porch 40 px, 6.666 µs
total 384 px, 64.000 µs
frame rate 64 Hz
FPFRAME start 1 line, 0.064 ms
!Passive panel'
picture tft 0 "$tft" -s tft_stn=tft/q-mim -s horz_non_display_period=64 -s fpline_start=24
# The same saved into a copy of an image and drawn from it.
expect 0 "Configuration data saved in file \"$work/tft.elf\"." write -i "$fixtures/hal-sh4.elf" \
  -o "$work/tft.elf" -s tft_stn=tft/q-mim -s horz_non_display_period=64 -s fpline_start=24
picture tft-image 0 "$tft" -i "$work/tft.elf"
# An entry the Panel page brings to its bound: the page's note, and the
# picture of the value taken (280 pixels: 600 in all, 10 Hz is 6000000 /
# (242 x 600) = 41 Hz).
picture bound 0 'non-display 280 px, 46.666 µs
frame rate 41 Hz' -s horz_non_display_period=300
expect_stderr "62811cli: -s horz_non_display_period=300: NOTE: The Horizontal Non-Display Period was set to the closest allowable value."
# A pulse the checks refuse is still drawn, and said to be out of place.
picture beyond 0 'FPLINE start 48 px, 8.000 µs
Note: FPLINE starts 48 pixel clocks into a non-display period of 32: the pulse would fall in the next display period.' \
  -s tft_stn=tft/q-mim -s fpline_start=48
# PivotScan at 4 bpp on 320 pixels: lines widened to 512 pixels, 256 bytes.
picture pivot 0 'PivotScan on: rotated lines of 256 bytes, area 61440 bytes (60 KB) from 0x0000 (0x000D0000).
Note: The PivotScan area is larger than the display memory, by 20480 bytes (20 KB).' \
  -s bits_per_pixel=4 -s pivot_scan_enable=1

# --- errors ------------------------------------------------------------------------------
# Usage errors and refused edits: exit 2, nothing written anywhere.
cp "$work/start.svg" "$work/kept.svg"
while IFS='|' read -r message args; do
  # shellcheck disable=SC2086
  expect 2 '' timing $args
  expect_stderr "$message"
done <<EOF
62811cli: unknown option --bogus for timing (see 62811cli timing --help)|--bogus
62811cli: timing takes no operand, not "extra" (see 62811cli timing --help)|-o $work/kept.svg extra
62811cli: option -o needs a value (see 62811cli timing --help)|-o
62811cli: only one -o FILE may be given (see 62811cli timing --help)|-o $work/kept.svg -o $work/other.svg
62811cli: -s panel_width=20: ERROR: "20" is not a valid Horz Size (must be between 32 and 1024)!|-s panel_width=20 -o $work/kept.svg
62811cli: -s nosuch=1: no setting is called "nosuch"|-s nosuch=1 -o $work/kept.svg
EOF
cmp -s "$work/start.svg" "$work/kept.svg" || fail "a refused timing changed its -o file"
[ -e "$work/other.svg" ] && fail "a refused timing wrote a second -o file"
# An image that cannot be read: exit 3, nothing on standard output.
expect 3 '' timing -i "$work/nosuch.elf"
printf 'no record in here\n' >"$work/plain.bin"
expect 3 '' timing -i "$work/plain.bin" -o "$work/kept.svg"
cmp -s "$work/start.svg" "$work/kept.svg" || fail "timing of an unreadable image changed its -o file"
# A file that cannot be written: exit 3 with the reason.
expect 3 '' timing -o "$work/no/such/folder/t.svg"
expect_stderr "t.svg"
mkdir -p "$work/folder.svg"
expect 3 '' timing -o "$work/folder.svg"

# --- help --------------------------------------------------------------------------------
timeout "$limit" "${cli[@]}" --help 2>&1 | tr -d '\r' | grep -qF '62811cli timing [-i IMAGE] [EDITS] [-o FILE.svg]' ||
  fail "62811cli --help does not list timing"
timeout "$limit" "${cli[@]}" timing --help 2>&1 | tr -d '\r' | grep -qF 'usage: 62811cli timing [-i IMAGE] [EDITS] [-o FILE.svg]' ||
  fail "62811cli timing --help gives no usage"

[ $failures -eq 0 ] && echo "timing: all cases passed"
exit $((failures > 0))
