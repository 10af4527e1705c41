#!/bin/bash
# A save into a 100 MB Intel HEX file: `62811cli write` (in place, with and
# without --no-sync) against `objcopy -I ihex -O ihex` of the same file and
# `cat` of it into another, timed with hyperfine, and the peak memory of
# each (the maximum resident set size of /usr/bin/time -v). The file is
# objcopy's Intel HEX of pseudo-random bytes with a record in the middle:
# 16-byte data records with CR LF line ends and extended linear address
# records. Each save starts from a fresh copy of the file.
# Usage: bench/ihex_bench.sh [build-dir] [runs] [folder]
#        (default build/native, 10 runs, $root/build/ihex-bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/native}"
runs="${2:-10}"
folder="${3:-$root/build/ihex-bench}"
cli="$build/src/cli/62811cli"
[ -x "$cli" ] || { echo "ihex_bench: $cli is missing; build it first"; exit 1; }
command -v hyperfine >/dev/null || { echo "ihex_bench: needs hyperfine (apt-get install hyperfine)"; exit 1; }
[ -x /usr/bin/time ] || { echo "ihex_bench: needs /usr/bin/time (apt-get install time)"; exit 1; }
rm -rf "$folder"
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT

# 35,600,000 bytes as 16-byte records: a text of about 100 MB.
python3 "$root/tests/imagefiles/fault_images.py" raw "$folder/image.bin" 35600000 17800003 320
objcopy -I binary -O ihex "$folder/image.bin" "$folder/image.hex"
rm "$folder/image.bin"
source="$folder/image.hex" file="$folder/work.hex" out="$folder/out.hex"
echo "ihex_bench: $(stat -c %s "$source") bytes, $(wc -l <"$source") records"
[ "$("$cli" get -i "$source" 34)" = 320 ] || { echo "ihex_bench: the record is not read"; exit 1; }

hyperfine -N --style basic -r "$runs" -w 1 \
  --prepare "cp $source $file" \
  --command-name "62811cli write" "$cli write --no-derive -i $file -s 34=640" \
  --command-name "62811cli write --no-sync" "$cli write --no-derive --no-sync -i $file -s 34=640" \
  --command-name "objcopy -I ihex -O ihex" "objcopy -I ihex -O ihex $source $out" \
  --command-name "cat" "sh -c 'cat $source >$out'"

peak() {  # the maximum resident set size of a command, in KiB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
cp "$source" "$file"
echo "peak memory (KiB): 62811cli write $(peak "$cli" write --no-derive -i "$file" -s 34=640)," \
  "objcopy $(peak objcopy -I ihex -O ihex "$source" "$out"), cat $(peak sh -c "cat $source >$out")"
# The save changed only the record's digits.
[ "$(stat -c %s "$file")" = "$(stat -c %s "$source")" ] || { echo "ihex_bench: length changed"; exit 1; }
[ "$("$cli" get -i "$file" 34)" = 640 ] || { echo "ihex_bench: the record was not saved"; exit 1; }
