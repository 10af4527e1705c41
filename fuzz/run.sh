#!/bin/bash
# Builds the libFuzzer targets (clang, ASan, UBSan) into build/fuzz, outside
# the CMake trees, and runs each for SECONDS (default 60), seeded from the
# image fixtures. Exits non-zero when a target finds a crash.
# The image formats are compiled here; the server's target (serve) links the
# libraries of a CMake tree of its own built with the same checks
# (build/fuzz/serve-tree), seeded with fuzz/serve-seeds and fuzz/serve.dict.
# Usage: fuzz/run.sh [SECONDS] [raw|prc|srecord|srecord_windows|srecord_store|srecord_write|ihex|serve ...]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(raw prc srecord srecord_windows srecord_store srecord_write ihex serve)
out="$root/build/fuzz"
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fsanitize-coverage-ignorelist="$root/fuzz/coverage_ignore.txt" -I"$root/src" -I"$root/fuzz")

# The server's target: its libraries (all of the program but the window)
# built by CMake with the fuzzer's checks, then linked with the target.
build_serve() {
  local tree="$out/serve-tree"
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DQVD_BUILD_TESTS=OFF -DQVD_BUILD_BENCH=OFF >/dev/null &&
  cmake --build "$tree" -j 6 --target qvd_cli >/dev/null || return 1
  clang++ "${flags[@]}" -isystem "$tree/json-headers" -o "$out/serve_fuzz" \
    "$root/fuzz/serve_fuzz.cpp" -Wl,--start-group $(find "$tree/src" -name 'libqvd_*.a') \
    -Wl,--end-group
}

status=0
for t in "${targets[@]}"; do
  extra=(-max_len=262144)
  corpus="$out/corpus-$t"
  mkdir -p "$corpus"
  if [ "$t" = serve ]; then
    build_serve || { echo "fuzz: building $t failed"; exit 1; }
    cp -n "$root"/fuzz/serve-seeds/* "$corpus"/ 2>/dev/null || true
    export QVD_FIXTURES="$root/tests/imagefiles/fixtures" QVD_PANELS="$root/data"
    # The target works in a folder of its own: its artifacts go here.
    extra=(-max_len=65536 -timeout=30 -dict="$root/fuzz/serve.dict" -artifact_prefix="$out/")
  else
    clang++ "${flags[@]}" -o "$out/${t}_fuzz" "$root/fuzz/${t}_fuzz.cpp" \
      "$root/src/imagefiles/raw_image.cpp" "$root/src/imagefiles/srecord_image.cpp" \
      "$root/src/imagefiles/prc_image.cpp" "$root/src/imagefiles/ihex_image.cpp" \
      "$root/src/imagefiles/image_change.cpp" || { echo "fuzz: building $t failed"; exit 1; }
    cp -n "$root"/fuzz/seeds/* "$corpus"/ 2>/dev/null || true
    cp -n "$root"/tests/imagefiles/fixtures/* "$corpus"/ 2>/dev/null || true
  fi
  echo "== fuzz $t for ${seconds}s"
  (cd "$out" && "$out/${t}_fuzz" -max_total_time="$seconds" "${extra[@]}" -rss_limit_mb=2048 \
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
