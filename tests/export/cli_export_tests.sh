#!/bin/bash
# 62811cli export and panels as a user runs them: the bytes written are the
# hand-written expected files with CR LF line ends.
# Usage: cli_export_tests.sh WORKDIR SOURCE_DIR CLI [EMULATOR...]
set -u
work="$1"; src="$2"; shift 2
cli=("$@")
golden="$src/tests/export/golden"
rm -rf "$work" && mkdir -p "$work"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
crlf() { sed 's/$/\r/' "$1"; }

# same_bytes EXPECTED_FILE ACTUAL_FILE WHAT
same_bytes() {
  cmp -s <(crlf "$1") "$2" || { fail "$3 differs from $(basename "$1") with CR LF"; cmp <(crlf "$1") "$2" | head -2; }
}

# status WANTED ARGS...: runs in $work, keeps stdout and stderr there
status() {
  local want="$1"; shift
  (cd "$work" && "${cli[@]}" "$@" >"$work/stdout" 2>"$work/stderr")
  local rc=$?
  [ "$rc" = "$want" ] || fail "62811cli $* exited $rc, wanted $want"
}

stderr_has() { tr -d '\r' <"$work/stderr" | grep -qF -- "$1" || fail "standard error lacks: $1"; }

# --- export to standard output and to the default names -------------------------
status 0 export chip -o -
same_bytes "$golden/chip.h" "$work/stdout" "export chip -o -"
status 0 export html -o -
same_bytes "$golden/html_reference.html" "$work/stdout" "export html -o -"
for kind in appcfg:appcfg.h:appcfg_default.h generic:qvd62811.h:generic_default.h \
            csv:qvd62811.csv:csv_default.csv wince:mode0.h:wince_default.h; do
  IFS=: read -r name file expected <<<"$kind"
  rm -f "$work/$file"
  status 0 export "$name"
  same_bytes "$golden/$expected" "$work/$file" "export $name"
done

# Edits, then the WinCE mode number in the name and the text.
status 0 export wince -s 17=1 -s 23=8 -s 63=1 --derive --mode 3
same_bytes "$golden/wince_rotated.h" "$work/mode3.h" "export wince --mode 3 (rotated)"
status 0 export generic -s 17=1 -s 23=8 -s 63=1 --derive -o "$work/rotated.h"
same_bytes "$golden/generic_rotated.h" "$work/rotated.h" "export generic -o (rotated)"

# A big-endian TFT image: CLKI 25000 kHz, display buffer 00400000, register
# address bytes 00 0D FF E0, frame rate 60.
image="$work/tft.elf"
{
  head -c 16 /dev/zero | tr '\0' '\314'
  printf '6281 HAL EXE\0\0\0\0\x12\x34\x00\x42'
  printf '\x1c\xa1\xa0\x07\x4f\xdf\x01\x01\x10\x0a\x2d\x00\x00\x00\x5a\x00'
  printf '\x00\x00\x00\xff\x03\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\x00'
  printf '\x00\x00\x61\xa8\x00\x40\x00\x00\x00\x0d\xff\xe0\x00\x3c'
  head -c 16 /dev/zero | tr '\0' '\314'
} >"$image"
cp "$image" "$work/tft.copy"
for kind in appcfg:appcfg_tft_be.h wince:wince_tft_be.h generic:generic_tft_be.h csv:csv_tft_be.csv; do
  IFS=: read -r name expected <<<"$kind"
  status 0 export "$name" -i "$image" -o "$work/tft.out"
  same_bytes "$golden/$expected" "$work/tft.out" "export $name -i (big-endian TFT)"
done
cmp -s "$image" "$work/tft.copy" || fail "exporting changed the image"

# --- export errors ----------------------------------------------------------------
for args in "export" "export bogus" "export chip csv" "export wince --mode 1001" \
            "export wince --mode -1" "export wince --mode x" "export chip -o" "export wince --mode"; do
  # shellcheck disable=SC2086
  status 2 $args
done
stderr_has "(see 62811cli export --help)"
status 3 export chip -o "$work/no/such/folder/chip.h"
stderr_has "Failed to create file"
status 3 export chip -i "$work/missing.elf"

# --- panels ------------------------------------------------------------------------
status 0 panels --def "$src/tests/panels/data/DEBUG.DEF"
want="$work/want"
cat >"$want" <<'LIST'
  0  Good STN
  1  **No timing
     There is no information on No timing in DEBUG.DEF.
  2  **X
     X is disqualified: it is an EL; HNDP < 32.
  3  **Twice
     Twice is disqualified: needs support for TFT 2x.
  4  **Mim
     Mim is disqualified: it is a Q-MIM.
  5  **Tall
     Tall is disqualified: requires more than 80K.
  6  **Short FPLINE
     Short FPLINE is disqualified: FPLINEStart < 16.
  7  Good TFT
LIST
tr -d '\r' <"$work/stdout" | diff "$want" - >/dev/null || { fail "panels --def DEBUG.DEF"; tr -d '\r' <"$work/stdout" | diff "$want" - | head; }

# The PANELS.DEF that lies beside the program.
status 0 panels
[ "$(tr -d '\r' <"$work/stdout" | grep -c .)" = 12 ] || fail "panels should list the 12 shipped panels"
tr -d '\r' <"$work/stdout" | grep -qx ' 11  Brightfell BH-3224 320x240 HR-TFT 9-bit' || fail "panels lacks the last shipped panel"

printf 'PANEL "A" STN 320 240\n' >"$work/OLD.DEF"
status 0 panels --def "$work/OLD.DEF"
tr -d '\r' <"$work/stdout" | grep -qxF 'ERROR: Version 2 of PANELS.DEF is required (you are currently using version 1).' ||
  fail "panels should show the version error line"
printf 'VERSION 2\nPANEL "%s" STN\n' "$(head -c 79 /dev/zero | tr '\0' x)" >"$work/BAD.DEF"
status 3 panels --def "$work/BAD.DEF"
stderr_has "Invalid PANELS.DEF"
status 3 panels --def "$work/missing.def"
status 2 panels extra

[ $failures -eq 0 ] && echo "cli export and panels: all cases passed"
exit $((failures > 0))
