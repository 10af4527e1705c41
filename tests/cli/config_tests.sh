#!/bin/bash
# Text configurations as a user keeps them: save-config, -c FILE (merge
# order, override warnings, bad lines), --panel, and diff of images and
# configurations.  Usage: config_tests.sh WORKDIR CLI [EMULATOR...]
# (CLI may be an emulator followed by the program: wine-run.sh 62811cli.exe)
set -u
work="$1"; shift
cli=("$@")
fixtures="$(cd "$(dirname "$0")/../imagefiles/fixtures" && pwd)"
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/cli_helpers.sh"

# expect_quiet: the last command said nothing on standard error
expect_quiet() {
  if [ -s "$work/stderr" ]; then
    echo "FAIL: standard error was not empty"
    sed 's/^/  /' "$work/stderr"
    failures=$((failures + 1))
  fi
}

# run ARGS...: 62811cli with its output thrown away, failing the case on a
# status other than 0
run() {
  timeout "$limit" "${cli[@]}" "$@" >/dev/null 2>"$work/stderr" ||
    { fail "62811cli $* ended with status $?"; sed 's/^/  /' "$work/stderr"; }
}

# config FILE LINE...: a text configuration of those lines
config() {
  local file="$1"; shift
  { echo '# 62811cli configuration 1'; printf '%s\n' "$@"; } >"$file"
}

# --- the text --------------------------------------------------------------------------
# The starting configuration differs from itself in nothing; an edit gives
# its line and those of what follows from it (frame rate 6000000 / ((2 +
# 240) x (32 + 640)) = 36, line byte count 640 / 8 = 80), each with the
# value text and unit.
expect 0 $'# 62811cli configuration 1\nbyte_order = little' save-config --minimal
expect 0 '# 62811cli configuration 1
byte_order = little
# Each setting, checked as the page that shows it checks an entry:
frame_rate = 36  # 36 Hz
tft_stn = 1  # TFT/Q-MIM
panel_width = 640  # 640 pixels
line_byte_count = 80  # 80' save-config --minimal -s tft_stn=tft/q-mim -s panel_width=640
# A register field that no setting writes, and one byte of the record's
# identification beyond its text, come as the verbatim lines.
expect 0 '# 62811cli configuration 1
byte_order = little
# What the settings do not determine, applied verbatim after them:
reg 0x0B = 0x05  # mod_rate=5' save-config --minimal -r 0x0B=5
# The whole configuration: LF line ends, the format first, every setting
# the pages write (with the power delays, which the record does not hold).
run save-config -o "$work/start.cfg"
[ "$(head -1 "$work/start.cfg")" = '# 62811cli configuration 1' ] || fail "save-config's first line"
if grep -q $'\r' "$work/start.cfg"; then fail "save-config -o wrote CR"; fi
run save-config -o -  # "-" is standard output
[ "$("${cli[@]}" save-config -o - | od -An -c | grep -c '\\r')" = 0 ] || fail "save-config -o - wrote CR"
for line in 'tft_stn = 0  # STN' 'lcd_power_off_delay = 500  # 500 ms' 'reg 0x0B = 0x00  # mod_rate=0' \
            'field IdString = "6281 HAL EXE"'; do
  grep -qxF -- "$line" "$work/start.cfg" || fail "the whole configuration lacks: $line"
done
expect 3 '' save-config -o "$work/no-such-folder/x.cfg"
expect_stderr "Failed to create file $work/no-such-folder/x.cfg"

# --- every fixture back byte for byte ----------------------------------------------------
# The configuration of each image, whole or minimal (minimal over the
# starting configuration), written into a copy whose record was changed
# first, makes it the image it was: byte for byte the image rewritten with
# its own configuration (a PRC's data is encoded anew by any save, so the
# reference is the image saved once), and diff finds nothing.
for image in "$fixtures"/*.elf "$fixtures"/*.s9 "$fixtures"/*.prc "$fixtures"/*.exe; do
  name="$(basename "$image")"
  run save-config -i "$image" -o "$work/$name.cfg"
  run save-config -i "$image" --minimal -o "$work/$name-minimal.cfg"
  cp "$image" "$work/reference-$name" && run write -i "$work/reference-$name" -c "$work/$name.cfg"
  [ "${name##*.}" = prc ] || cmp -s "$image" "$work/reference-$name" ||
    fail "$name: writing its own configuration changed it"
  for kind in whole minimal; do
    copy="$work/$kind-$name"
    cp "$image" "$copy"
    run write -i "$copy" -s tft_stn=1 -s panel_width=640 -s bits_per_pixel=4 -s clki_frequency=25175000 \
      -s display_buffer_address=0x1000 -s lcd_power_off_delay=7 -r 0x0B=5 -r 0x1D=7 -r 0x1C=1
    if [ $kind = whole ]; then run write -i "$copy" -c "$work/$name.cfg"
    else run write -i "$copy" -c "$work/start.cfg" -c "$work/$name-minimal.cfg"; fi
    cmp -s "$work/reference-$name" "$copy" || fail "$name: the $kind configuration did not give it back"
    expect 0 '' diff "$image" "$copy"
  done
  expect 0 '' diff "$image" "$work/$name-minimal.cfg"
  expect 0 '' diff "$work/$name.cfg" "$image"
done

# --- byte orders: a text configuration means what it says ---------------------------------
# save-config names the byte order always; applied to an image of either
# order, the register address goes in as that image's program reads it, so
# that diff finds nothing between the configuration and the image (with
# write and with configure). Without the line it is taken in the image's
# own order.
mkdir -p "$work/orders"
for source in hal-m68k.elf hal-sh4.elf hal-palm.prc hal-i686.exe; do
  run save-config -i "$fixtures/$source" -o "$work/orders/$source.cfg"
  case "$("${cli[@]}" diff --json "$fixtures/$source" "$fixtures/$source" | tr -d '\r' | grep -m1 byte_order)" in
    *big*) order=big ;; *) order=little ;;
  esac
  grep -qx "byte_order = $order" "$work/orders/$source.cfg" || fail "save-config -i $source names no byte order $order"
  for target in hal-m68k.s9 hal-sh4.s9 hal-palm.prc hal-i686.exe; do
    copy="$work/orders/$source-into-$target"
    cp "$fixtures/$target" "$copy"
    run write -i "$copy" -c "$work/orders/$source.cfg"
    expect 0 '' diff "$work/orders/$source.cfg" "$copy"
    cp "$fixtures/$target" "$copy"
    run configure -c "$work/orders/$source.cfg" "$copy"
    expect 0 '' diff "$work/orders/$source.cfg" "$copy"
  done
done
config "$work/orders/own.cfg" 'register_address = 00000047'
for target in hal-m68k.s9 hal-sh4.s9; do
  expect 0 '00000047' get -i "$fixtures/$target" -c "$work/orders/own.cfg" register_address
done

# --- streams: standard input ("-") and pipes ----------------------------------------------
# expect_in FILE STATUS STDOUT ARGS...: expect with FILE on standard input
expect_in() { local file="$1"; shift; expect "$@" <"$file"; }
run save-config --minimal -s panel_width=640 -o "$work/wide640.cfg"
expect_in "$work/wide640.cfg" 0 '640' get -c - panel_width
expect_in "$fixtures/hal-sh4.elf" 0 $'320\n00000046' get -i - panel_width register_address
expect_in "$fixtures/hal-m68k.elf" 0 '' diff - "$fixtures/hal-sh4.elf"
expect_in "$work/wide640.cfg" 1 $'frame_rate: 36 -> 70 Hz\nrequired_memory: 19200 -> 9600 bytes
panel_width: 640 -> 320 pixels\nline_byte_count: 80 -> 0\nreg 0x04: 0x4F -> 0x27\nreg 0x1C: 0x50 -> 0x00' \
  diff - "$fixtures/hal-m68k.elf"
expect_in "$fixtures/hal-palm.prc" 0 "$("${cli[@]}" save-config -i "$fixtures/hal-palm.prc" | tr -d '\r')" \
  save-config -i - -o -
# write -i - saves a copy only: into a file, or the new image to standard output.
expect_in "$fixtures/hal-sh4.s9" 0 "Configuration data saved in file \"$work/from-input.s9\"." \
  write -i - -o "$work/from-input.s9" -s panel_width=640
expect 0 '640' get -i "$work/from-input.s9" panel_width
"${cli[@]}" write -i - -o - -s panel_width=800 <"$fixtures/hal-sh4.s9" >"$work/piped.s9" 2>"$work/stderr" ||
  fail "write -i - -o - exited $?"
expect 0 '800' get -i "$work/piped.s9" panel_width
# configure -i - takes its source from standard input too.
cp "$fixtures/hal-sh4.elf" "$work/from-source.elf"
expect_in "$work/piped.s9" 0 "$(printf 'OK\t%s' "$work/from-source.elf")"$'\n1 of 1 files configured, 0 failed, 0 skipped.' \
  configure -i - "$work/from-source.elf"
expect 0 '800' get -i "$work/from-source.elf" panel_width
expect_in "$fixtures/hal-sh4.s9" 2 '' write -i - -s panel_width=640
expect_stderr "62811cli: write -i - needs -o COPY: standard input is not saved in place"
# One reader of standard input at most; an empty one is no image.
expect_in /dev/null 2 '' diff - -
expect_stderr "62811cli: only one of -i, -c and the files may be - (standard input)"
expect_in /dev/null 2 '' get -i - -c - 34
expect_in /dev/null 3 '' get -i - 34
expect_stderr "62811cli: File \"-\" could not be opened because: The specified file has a length of zero."
case " ${cli[*]} " in *wine-run.sh*) ;; *)
  # A pipe as bash's <(command) names it; a FIFO without a writer does not wait.
  expect 0 '640' get -c <(cat "$work/wide640.cfg") panel_width
  expect 0 '' diff <(cat "$work/wide640.cfg") "$work/wide640.cfg"
  rm -f "$work/nowriter.cfg" && mkfifo "$work/nowriter.cfg"
  limit=10
  expect 2 '' get -c "$work/nowriter.cfg" panel_width
  limit=120
  ;;
esac

# --- merge order and override warnings ---------------------------------------------------
# The files in their order, all before the other edits wherever they stand;
# a later value that changes an earlier one says so, a repeated equal one
# (320 and 0x140) does not. Applying files derives nothing: the frame rate
# stays 70 with a width of 640 until an edit follows.
config "$work/a.cfg" '# the width' 'panel_width = 320' 'panel_height = 480'
config "$work/b.cfg" 'panel_width = 640' 'panel_height = 0x1E0  # the same'
expect 0 $'640\n480\n70' get -c "$work/a.cfg" -c "$work/b.cfg" panel_width panel_height frame_rate
expect_stderr "62811cli: $work/b.cfg:2: panel_width = 640 overrides 320 from $work/a.cfg:3"
[ "$(grep -c overrides "$work/stderr")" = 1 ] || fail "one override, one warning"
expect 0 '320' get -c "$work/b.cfg" -c "$work/a.cfg" panel_width
expect_stderr "62811cli: $work/a.cfg:3: panel_width = 320 overrides 640 from $work/b.cfg:2"
expect 0 $'800\n14' get -s panel_width=800 -c "$work/b.cfg" -s panel_height=480 panel_width frame_rate
config "$work/twice.cfg" 'tft_stn = stn' 'tft_stn = TFT/Q-MIM' 'reg 0x0B bits 0x0F = 0x01' 'reg 0x0B bits 0x30 = 0x10'
expect 0 $'TFT/Q-MIM\n17' get -c "$work/twice.cfg" tft_stn mod_rate
expect_stderr "62811cli: $work/twice.cfg:3: tft_stn = TFT/Q-MIM overrides stn from $work/twice.cfg:2"
[ "$(grep -c overrides "$work/stderr")" = 1 ] || fail "bits of one register in two lines are no override"
# Setting lines first, the verbatim lines last (whatever their place); a
# setting the user changes in a whole configuration takes effect.
config "$work/order.cfg" 'reg 0x04 = 0x13' 'panel_width = 640'
expect 0 '160' get -c "$work/order.cfg" panel_width
sed 's/^panel_width = 320 /panel_width = 800 /; s/^bits_per_pixel = 1 /bits_per_pixel = 2 /' "$work/start.cfg" >"$work/edited.cfg"
expect 0 $'800\n2' get -c "$work/edited.cfg" panel_width bits_per_pixel
# --clamp takes the files' lines as the model does too (a width of 7 is
# field value 7 / 8 - 1, which the 7-bit field holds as 127: 1024 pixels).
config "$work/model.cfg" 'mod_rate = 9' 'panel_width = 7'
expect 0 $'9\n1024' get --clamp -c "$work/model.cfg" mod_rate panel_width

# --- bad lines: file, line and reason; nothing written ---------------------------------------
cp "$fixtures/hal-sh4.elf" "$work/kept.elf"
while IFS='|' read -r line message; do
  config "$work/bad.cfg" 'tft_stn = 0' "$line"
  expect 2 '' get -c "$work/bad.cfg" 34
  expect_stderr "62811cli: $work/bad.cfg:3: $message"
  expect 2 '' write -i "$work/kept.elf" -c "$work/bad.cfg"
  cmp -s "$fixtures/hal-sh4.elf" "$work/kept.elf" || fail "a bad line ($line) changed the image"
done <<'EOF'
panel_width 640|expected KEY = VALUE, a reg line or a field line
no_such_key = 1|no setting is called "no_such_key" (62811cli list shows the keys)
panel_width = |no value after the '='
mod_rate = 1|no page writes mod_rate: a "reg 0x0B" line writes its register
pixel_clock = 1|no page writes pixel_clock: it follows from the other settings
reg 0x20 = 0x00|there is no register 0x20 (the registers are 0x00 to 0x1F)
reg 0x02 = 0x100|a register holds 0x00 to 0xFF, not "0x100"
reg 0x02 bits 0x0F = 0x10|the value 0x10 has bits outside the mask 0x0F
reg 0x02 bit 0x0F = 0x01|expected "reg REG = VALUE" or "reg REG bits MASK = VALUE"
field EndianDetect = 0x1234|no record field is called "EndianDetect" (the fields are IdString, ClkiKhz, DisplayBufferAddress, RegisterAddress, FrameRate)
field FrameRate = 70000|FrameRate holds a number from 0 to 65535, not "70000"
field IdString = "6281 HAL"|IdString is a quoted text of at most 16 bytes that begins "6281 HAL EXE" and a zero byte, not "6281 HAL"
byte_order = middle|byte_order is little or big, not "middle"
panel_width = 7|panel_width = 7: ERROR: "7" is not a valid Horz Size (must be between 32 and 1024)!
bits_per_pixel = 16|bits_per_pixel = 16: ERROR: "16" is not a valid Bits-Per-Pixel! (one of 1, 2, 4, 8)
EOF
# The first line decides what a file is.
printf 'panel_width = 640\n' >"$work/plain.cfg"
expect 2 '' get -c "$work/plain.cfg" 34
expect_stderr "62811cli: $work/plain.cfg:1: not a text configuration (its first line is not \"# 62811cli configuration 1\")"
printf '# 62811cli configuration 2\n' >"$work/newer.cfg"
expect 2 '' get -c "$work/newer.cfg" 34
expect_stderr "62811cli: $work/newer.cfg:1: a configuration of version \"2\"; this 62811cli reads 1"
expect 2 '' write -i "$work/kept.elf" -c "$fixtures/hal-m68k.elf"
expect_stderr "62811cli: $fixtures/hal-m68k.elf:1: not a text configuration"
cmp -s "$fixtures/hal-sh4.elf" "$work/kept.elf" || fail "an image given as -c changed the image"
expect 3 '' get -c "$work/missing.cfg" 34
expect_stderr "62811cli: -c $work/missing.cfg: the file could not be read: "
mkdir -p "$work/folder.cfg"
expect 3 '' get -c "$work/folder.cfg" 34
expect_stderr "62811cli: -c $work/folder.cfg: the file could not be read: The specified file is not a regular file."
head -c 1048577 /dev/zero >"$work/large.cfg"
expect 3 '' get -c "$work/large.cfg" 34
expect_stderr "62811cli: -c $work/large.cfg: the file could not be read: a text configuration is at most 1 MiB"
expect 2 '' panels -c "$work/a.cfg"

# --- --panel ----------------------------------------------------------------------------------
# Panel 9 of our PANELS.DEF: TFT 320x240, 12-bit colour, FPLINE at 24,
# FPFRAME at 2, non-display periods 64 pixels and 10 lines, 25.175 MHz;
# the frame rate follows: 6000000 / ((10 + 240) x (64 + 320)) = 62.
expect 0 $'TFT/Q-MIM\n12-Bit\nColor\n320\n24\n2\n64\n10\n62' get --panel 9 \
  tft_stn data_width_select color_mono panel_width fpline_start fpframe_start horz_non_display_period \
  vert_non_display_period frame_rate
expect_stderr "62811cli: --panel 9: Pixel clock should be set to 25.175 MHz."
expect 0 $'TFT/Q-MIM\n12-Bit' get --panel 'brightfell bt-3224 320x240 tft 12-bit' tft_stn data_width_select
# In the command line's order with the other edits, after the files.
expect 0 '640' get --panel 9 -s panel_width=640 panel_width
expect 0 '320' get -s panel_width=640 --panel 9 panel_width
expect 2 '' get --panel 'no such panel' 34
expect_stderr "62811cli: --panel no such panel: no predefined panel has that name or index (62811cli panels lists them)"
expect 2 '' get --panel 1000 34

# --- diff ----------------------------------------------------------------------------------------
# Images of the two byte orders from one source hold one configuration
# (the register address compared as each reads it); a real change shows
# as its settings and register bytes, in A then in B.
expect 0 '' diff "$fixtures/hal-m68k.elf" "$fixtures/hal-sh4.elf"
expect 0 '' diff "$fixtures/hal-palm.prc" "$fixtures/hal-i686.exe"
cp "$fixtures/hal-sh4.s9" "$work/wide.s9"
run write -i "$work/wide.s9" -s panel_width=640
expect 1 'frame_rate: 70 -> 36 Hz
required_memory: 9600 -> 19200 bytes
panel_width: 320 -> 640 pixels
line_byte_count: 0 -> 80
reg 0x04: 0x27 -> 0x4F
reg 0x1C: 0x00 -> 0x50' diff "$fixtures/hal-m68k.elf" "$work/wide.s9"
cp "$fixtures/hal-m68k.s9" "$work/address.s9"
run write -i "$work/address.s9" -s register_address=0x47000000 --no-derive
expect 1 'register_address: 00000047 -> 00000046' diff "$work/address.s9" "$fixtures/hal-sh4.elf"
# A text configuration against an image, either way round.
config "$work/wide.cfg" 'panel_width = 640'
expect 1 $'required_memory: 9600 -> 19200 bytes\npanel_width: 320 -> 640 pixels\nreg 0x04: 0x27 -> 0x4F' \
  diff "$work/start.cfg" "$work/wide.cfg"
config "$work/id.cfg" 'field IdString = "6281 HAL EXE\x00\x41"'
expect 1 'field IdString: "6281 HAL EXE" -> "6281 HAL EXE\x00\x41"' diff "$work/start.cfg" "$work/id.cfg"
expect 3 '' diff "$work/start.cfg" "$work/missing.elf"
expect_stderr "File \"$work/missing.elf\" could not be opened because:"
expect 3 '' diff "$work/bad.cfg" "$work/start.cfg"
expect_stderr "62811cli: $work/bad.cfg:3: bits_per_pixel = 16: ERROR:"
expect 2 '' diff "$work/start.cfg"
expect 2 '' diff -s panel_width=640 "$work/start.cfg" "$work/wide.cfg"

# --json, read by a JSON parser: format and version first, then the files,
# whether they are the same, and each difference.
if command -v python3 >/dev/null; then
  "${cli[@]}" diff --json "$fixtures/hal-m68k.elf" "$work/wide.s9" >"$work/diff.json"
  [ $? = 1 ] || fail "diff --json of two that differ: exit status"
  python3 - "$work/diff.json" "$fixtures/hal-m68k.elf" <<'EOF' || fail "diff --json"
import json, sys
d = json.load(open(sys.argv[1]))
assert list(d)[:2] == ["format", "version"], list(d)
assert d["format"] == "62811cli diff" and d["version"] == 1
assert d["a"] == {"file": sys.argv[2], "kind": "image", "byte_order": "big"}, d["a"]
assert d["b"]["kind"] == "image" and d["b"]["byte_order"] == "little" and d["same"] is False
assert [s["key"] for s in d["settings"]] == ["frame_rate", "required_memory", "panel_width", "line_byte_count"]
width = d["settings"][2]
assert width["a"] == {"value": 320, "text": "320"} and width["b"]["value"] == 640 and width["unit"] == "pixels"
assert d["registers"] == [{"register": 4, "a": 39, "b": 79}, {"register": 28, "a": 0, "b": 80}]
assert d["fields"] == []
EOF
  "${cli[@]}" diff --json "$work/start.cfg" "$work/start.cfg" >"$work/same.json" || fail "diff --json of one file twice"
  python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["same"] and d["a"]["kind"] == "text"' \
    "$work/same.json" || fail "diff --json of the same"
fi

# --- what editors make of a text configuration ----------------------------------------
# A UTF-8 byte-order mark before the first line and a comment after it are
# taken (diff tells the file for a configuration too); a NUL byte is named.
printf '\xEF\xBB\xBF# 62811cli configuration 1  # the board\r\npanel_width = 640\r\n' >"$work/marked.cfg"
expect 0 640 get -c "$work/marked.cfg" panel_width
expect 0 "" diff "$work/marked.cfg" "$work/marked.cfg"
printf '# 62811cli configuration 1\npanel_width = 6\0000\n' >"$work/with-zero-byte.cfg"
expect 2 "" get -c "$work/with-zero-byte.cfg" panel_width
expect_stderr "62811cli: $work/with-zero-byte.cfg:2: not a text configuration (the line holds a NUL byte)"

# --- a value read back is the same value ---------------------------------------------
# Every setting's text as get prints it, given back with -s (hexadecimal
# settings read in hexadecimal, as get prints them; the settings no page
# writes with --clamp), leaves each fixture's configuration as it was: diff
# says nothing, and a raw image is the same to the byte.
keys=() unpaged=()
while read -r key _ _ rest; do
  case "$rest" in *"written by no page"*) unpaged+=("$key") ;; *) keys+=("$key") ;; esac
done < <(timeout "$limit" "${cli[@]}" list 2>/dev/null | tr -d '\r' | tail -n +2)
[ ${#keys[@]} -gt 20 ] && [ ${#unpaged[@]} -gt 20 ] || fail "list gave ${#keys[@]} keys pages write, ${#unpaged[@]} others"
for image in hal-m68k.elf hal-sh4.elf hal-i686.exe hal-m68k.s9 hal-sh4-lf.s9 hal-palm.prc; do
  copy="$work/again-$image"
  cp "$fixtures/$image" "$copy"
  for group in keys unpaged; do
    declare -n names="$group"
    mapfile -t values < <(timeout "$limit" "${cli[@]}" get -i "$copy" "${names[@]}" 2>/dev/null | tr -d '\r')
    [ ${#values[@]} = ${#names[@]} ] || { fail "get of $image gave ${#values[@]} of ${#names[@]} values"; continue; }
    edits=()
    for i in "${!names[@]}"; do edits+=(-s "${names[$i]}=${values[$i]}"); done
    if [ "$group" = keys ]; then run write --no-derive -i "$copy" "${edits[@]}"
    else run write --no-derive --clamp -i "$copy" "${edits[@]}"; fi
    unset -n names
  done
  expect 0 "" diff "$copy" "$fixtures/$image"
  case "$image" in *.elf | *.exe) cmp -s "$copy" "$fixtures/$image" || fail "-s KEY=\"\$(get KEY)\" changed $image" ;; esac
done
# Hexadecimal with or without 0x; the digits of a hexadecimal setting are
# never decimal.
expect 0 $'00000070\n000D0000' get --no-derive -s register_address=70 -s display_buffer_address=000D0000 register_address display_buffer_address
expect 0 '0000ABCD' get --no-derive -s display_buffer_address=0xabcd display_buffer_address

[ $failures -eq 0 ] && echo "config: all cases passed"
exit $((failures > 0))
