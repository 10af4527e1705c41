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

# --- Predefined panels: the definition reader fuzzed for 60 s -------------
# (clang, libFuzzer with address and undefined-behaviour checks; seeded with
# the shipped PANELS.DEF and the test DEBUG.DEF)
fuzz_panel_file() {
  local out="$root/build/fuzz-panels"
  mkdir -p "$out/corpus" || return 1
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" -o "$out/panel_file_fuzz" "$root/fuzz/panel_file_fuzz.cpp" \
    "$root/src/panels/panel_file.cpp" "$root/src/panels/program_folder_posix.cpp" || return 1
  cp "$root/data/PANELS.DEF" "$root/tests/panels/data/DEBUG.DEF" "$out/corpus/"
  (cd "$out" && nice -n 19 ./panel_file_fuzz -max_total_time=60 -max_len=4096 \
      -print_final_stats=1 corpus 2>"$out/fuzz.log")
  local rc=$?
  grep -E 'stat::number_of_executed_units' "$out/fuzz.log"
  [ $rc -eq 0 ] || tail -30 "$out/fuzz.log"
  return $rc
}
if fuzz_panel_file; then
  echo "full-checks: panel definition fuzzing passed"
else
  echo "full-checks: panel definition fuzzing FAILED"
  status=1
fi

# --- Program images: fixtures rebuilt with the cross toolchains, fuzzing ----
# (tests/imagefiles/full_checks.sh: the images built anew and checked with
# binutils, srecord and Palm::PDB; raw, PRC and S-record fuzzed 60 s each)
bash "$root/tests/imagefiles/full_checks.sh" || status=1

# --- Packages: made with cpack, installed and run as a user gets them -------
# (tests/packaging/package_checks.sh: lintian; the Debian packages installed
# with dpkg -i, used and purged; the zip verified, unpacked and run under Wine)
if bash "$root/tests/packaging/package_checks.sh" "$root"; then
  echo "full-checks: packages passed"
else
  echo "full-checks: packages FAILED"
  status=1
fi

exit $status
