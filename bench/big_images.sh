#!/bin/bash
# Images of 100 MB and 1 GB: `62811cli write` (a save in place, --no-sync)
# of each kind of save against `cat`, `cp` and, for S-record text,
# `objcopy -I srec -O srec` on the same file in the same run (hyperfine,
# medians and ratios), then the peak memory of each save
# (/usr/bin/time -v, maximum resident set size). The kinds: a canonical
# S-record text (upper-case digits, LF after every line: the block's
# records change in place), the same with lower-case digits and with CR LF
# after the first line only (both rewritten whole), a raw image and a PRC
# file with a large resource. Each timed save starts from a fresh copy
# (made in --prepare, outside the timing). One kind's files at a time, in
# FOLDER (a tmpfs by default), removed at the end.
# Usage: bench/big_images.sh [build-dir] [runs] [folder] [sizes...]
#        (default build/native, 5 runs, /dev/shm/qvd-big-images, 100000000 1000000000)
# BASE_CLI=PATH adds an earlier 62811cli to each comparison; KINDS="prc raw"
# (of srec-canonical srec-lower srec-mixed raw prc) runs those kinds alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/native}"
runs="${2:-5}"
folder="${3:-/dev/shm/qvd-big-images}"
shift $(($# < 3 ? $# : 3))
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000000 1000000000)
cli="$build/src/cli/62811cli"
[ -x "$cli" ] || { echo "big_images: $cli is missing; build it first"; exit 1; }
command -v hyperfine >/dev/null || { echo "big_images: needs hyperfine (apt-get install hyperfine)"; exit 1; }
[ -x /usr/bin/time ] || { echo "big_images: needs /usr/bin/time (apt-get install time)"; exit 1; }
rm -rf "$folder"
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT
python3 "$root/tests/imagefiles/fault_images.py" raw "$folder/record.bin" 66 0

write() { echo "$1 write --no-derive --no-sync -i $folder/work.$2 -s 34=640"; }

for size in "${sizes[@]}"; do
  for kind in ${KINDS:-srec-canonical srec-lower srec-mixed raw prc}; do
    case "$kind" in
      srec-canonical) ext=s9; python3 "$root/bench/big_image.py" srec "$folder/source.$ext" "$size" "$folder/record.bin" ;;
      srec-lower) ext=s9; python3 "$root/bench/big_image.py" srec "$folder/source.$ext" "$size" "$folder/record.bin" lower ;;
      srec-mixed) ext=s9; python3 "$root/bench/big_image.py" srec "$folder/source.$ext" "$size" "$folder/record.bin" mixed ;;
      raw) ext=elf; python3 "$root/bench/big_image.py" raw "$folder/source.$ext" "$size" "$folder/record.bin" ;;
      prc) ext=prc; python3 "$root/tests/imagefiles/fault_images.py" prc "$folder/source.$ext" 0 "$size" ;;
    esac
    source="$folder/source.$ext"
    echo "== $kind, $(stat -c %s "$source") bytes"
    commands=(--command-name "62811cli write" "$(write "$cli" "$ext")")
    [ -n "${BASE_CLI:-}" ] && commands+=(--command-name "62811cli write (earlier)" "$(write "$BASE_CLI" "$ext")")
    commands+=(--command-name cat "sh -c 'cat $source >$folder/out'" --command-name cp "cp $source $folder/out")
    case "$kind" in
      srec-*) commands+=(--command-name objcopy "objcopy -I srec -O srec $source $folder/out") ;;
    esac
    hyperfine -N --style basic -r "$runs" -w 1 --prepare "cp $source $folder/work.$ext" \
      "${commands[@]}" 2>&1 | grep -vE '^ *$|Warning|outliers|--warmup|No ?--'
    for each in "$cli" ${BASE_CLI:-}; do
      cp "$source" "$folder/work.$ext"
      peak=$(/usr/bin/time -v $(write "$each" "$ext") 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
      echo "peak memory of $each write: $((peak / 1024)) MiB"
    done
    rm -f "$source" "$folder/work.$ext" "$folder/out"
  done
done
