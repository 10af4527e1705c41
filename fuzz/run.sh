#!/bin/bash
# Builds the libFuzzer targets (clang, ASan, UBSan) into build/fuzz, outside
# the CMake trees, and runs each for SECONDS (default 60), seeded from the
# image fixtures. Exits non-zero when a target finds a crash.
# Usage: fuzz/run.sh [SECONDS] [raw|prc|srecord|srecord_windows|srecord_store|srecord_write|ihex ...]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(raw prc srecord srecord_windows srecord_store srecord_write ihex)
out="$root/build/fuzz"
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fsanitize-coverage-ignorelist="$root/fuzz/coverage_ignore.txt" -I"$root/src" -I"$root/fuzz")
status=0
for t in "${targets[@]}"; do
  clang++ "${flags[@]}" -o "$out/${t}_fuzz" "$root/fuzz/${t}_fuzz.cpp" \
    "$root/src/imagefiles/raw_image.cpp" "$root/src/imagefiles/srecord_image.cpp" \
    "$root/src/imagefiles/prc_image.cpp" "$root/src/imagefiles/ihex_image.cpp" \
    "$root/src/imagefiles/image_change.cpp" || { echo "fuzz: building $t failed"; exit 1; }
  corpus="$out/corpus-$t"
  mkdir -p "$corpus"
  cp -n "$root"/fuzz/seeds/* "$corpus"/ 2>/dev/null || true
  cp -n "$root"/tests/imagefiles/fixtures/* "$corpus"/ 2>/dev/null || true
  echo "== fuzz $t for ${seconds}s"
  (cd "$out" && "$out/${t}_fuzz" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 \
      -print_final_stats=1 "$corpus" 2>"$out/$t.log")
  rc=$?
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|^#[0-9]+ *DONE' "$out/$t.log" | tail -3
  if [ $rc -ne 0 ]; then
    echo "fuzz: $t FAILED (see $out/$t.log)"
    tail -30 "$out/$t.log"
    status=1
  fi
done
exit $status
