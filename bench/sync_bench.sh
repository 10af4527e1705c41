#!/bin/bash
# What putting a save on the disk costs: `62811cli write` of a 200 KB and a
# 100 MB S-record file, with the syncs (the default) and with --no-sync,
# for the two kinds of save: a canonical file whose record changes in place
# (a few bytes in one page, then fdatasync), and a lower-case file that is
# rewritten whole in upper case (a new file, fdatasync, rename, the folder
# synced). Each run starts from a fresh copy of the file that is already on
# the disk (copied and synced before the timed run, outside the timing).
# The files go into a folder on a real disk, not tmpfs.
# Usage: bench/sync_bench.sh [build-dir] [runs] [folder]
#        (default build/native, 10 runs, $root/build/sync-bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/native}"
runs="${2:-10}"
folder="${3:-$root/build/sync-bench}"
cli="$build/src/cli/62811cli"
[ -x "$cli" ] || { echo "sync_bench: $cli is missing; build it first"; exit 1; }
command -v hyperfine >/dev/null || { echo "sync_bench: needs hyperfine (apt-get install hyperfine)"; exit 1; }
case "$(stat -f -c %T "$(dirname "$folder")")" in
  tmpfs | ramfs) echo "sync_bench: $folder is not on a disk"; exit 1 ;;
esac
rm -rf "$folder"
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT

for size in 200000 100000000; do
  python3 "$root/tests/imagefiles/fault_images.py" srec "$folder/canonical-$size.s9" "$size" $((size / 2)) 480 1
  # The same records in lower-case digits: a save rewrites every line.
  tr 'A-F' 'a-f' <"$folder/canonical-$size.s9" >"$folder/lower-$size.s9"
done
sync

for size in 200000 100000000; do
  for kind in canonical lower; do
    source="$folder/$kind-$size.s9" file="$folder/work.s9"
    hyperfine -N --style basic -r "$runs" -w 1 \
      --prepare "sh -c 'cp $source $file && sync'" \
      --command-name "$kind $size B, synced" "$cli write --no-derive -i $file -s 34=640" \
      --command-name "$kind $size B, --no-sync" "$cli write --no-derive --no-sync -i $file -s 34=640" 2>&1 |
      grep -E '^(Benchmark|  Time)'
  done
done
