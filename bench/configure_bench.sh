#!/bin/bash
# configure of 1,000 images of 1 MB each, beside a shell loop of write over
# the same files: the time of all processors, the time of one (--jobs 1),
# and the loop's. Each run writes another panel width than the run before,
# so that every file really changes. Median of several runs; the page cache
# is warmed first (the images fit in memory), so the figures are of the
# program, not of the disk.
# Usage: bench/configure_bench.sh [build-dir] [runs] [files]
#        (default build/native, 5 runs, 1000 files; the images go to
#        $TMPDIR/qvd-configure-bench, 1 GB, removed at the end)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/native}"
runs="${2:-5}"
count="${3:-1000}"
cli="$build/src/cli/62811cli"
if [ ! -x "$cli" ]; then
  echo "configure_bench: $cli is missing; build it with: cmake --build $build --target 62811cli"
  exit 1
fi
folder="${TMPDIR:-/tmp}/qvd-configure-bench"
rm -rf "$folder"
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT

# An m68k ELF with its record, grown to 1 MiB with bytes that are no text
# (and hold no '6', so that no other record seems to start), copied.
python3 - "$root/tests/imagefiles/fixtures/hal-m68k.elf" "$folder/image-0000.elf" <<'EOF'
import sys
elf = open(sys.argv[1], "rb").read()
filler = bytes(b if b != ord("6") else 0x37 for b in ((i * 7 + 3) & 0xFF for i in range(1 << 20)))
open(sys.argv[2], "wb").write(elf + filler[: (1 << 20) - len(elf)])
EOF
for n in $(seq 1 $((count - 1))); do cp "$folder/image-0000.elf" "$(printf '%s/image-%04d.elf' "$folder" "$n")"; done
cat "$folder"/* >/dev/null

width=320
next_width() { width=$((width == 320 ? 640 : 320)); }
# seconds COMMAND...: the wall time of one run, in seconds with 3 decimals
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))" | awk '{printf "%.3f", $1 / 1000}'
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
loop() {
  for f in "$folder"/*; do "$cli" write -i "$f" -s panel_width="$width" || return 1; done
}
configure() { "$cli" configure -s panel_width="$width" "$@" "$folder/"; }

all=() one=() loops=()
for _ in $(seq "$runs"); do
  next_width; all+=("$(seconds configure)")
  next_width; one+=("$(seconds configure --jobs 1)")
  next_width; loops+=("$(seconds loop)")
done
# The last run left every file with the last width: writing it again would
# change none.
"$cli" configure --dry-run -s panel_width="$width" "$folder/" | tail -1 |
  grep -qF "$count of $count files would be configured (0 would change)" ||
  { echo "configure_bench: the images do not all hold the width written"; exit 1; }

a=$(median "${all[@]}") o=$(median "${one[@]}") l=$(median "${loops[@]}")
echo "configure_bench: $count images of 1 MiB, $(nproc) processors, median of $runs runs"
echo "  configure (all processors):  $a s   (runs: ${all[*]})"
echo "  configure --jobs 1:          $o s   (runs: ${one[*]})"
echo "  shell loop of write:         $l s   (runs: ${loops[*]})"
awk -v a="$a" -v o="$o" -v l="$l" -v n="$count" 'BEGIN {
  printf "  configure is %.1fx the loop (aim: at least 4x); %.1f ms per file on one processor\n",
         l / a, o * 1000 / n
  printf "  aim under 1 s for the files: %s\n", a < 1 ? "met" : "not met"
}'
