#!/bin/bash
# Images of 100 MB and 1 GB: `62811cli write` (a save in place, --no-sync)
# of each kind of save against `cat`, `cp` and, for S-record text,
# `objcopy -I srec -O srec` on the same file in the same run (hyperfine,
# medians and ratios), then the peak memory of each save
# (/usr/bin/time -v, maximum resident set size). The kinds: a canonical
# S-record text (upper-case digits, LF after every line: the block's
# records change in place), the same with lower-case digits and with CR LF
# after the first line only (both rewritten whole), a raw image and PRC
# files with a large resource behind the DATA resource: one whose save
# shortens the DATA resource (prc: the rest of the file moves) and one in
# the encoder's own form, whose save keeps its length (prc-same: only the
# changed bytes are written), and an Intel HEX text (ihex: objcopy's
# 16-byte records of pseudo-random bytes, the record in the middle; its
# block's records change in place). Besides each save's peak, those of a
# read (`62811cli get`) and of a dry run of the save. Each save is checked to have changed the
# length or kept it, as its kind says. Each timed save starts from a fresh copy
# (made in --prepare, outside the timing). One kind's files at a time, in
# FOLDER (a tmpfs by default), removed at the end.
# Usage: bench/big_images.sh [build-dir] [runs] [folder] [sizes...]
#        (default build/native, 5 runs, /dev/shm/qvd-big-images, 100000000 1000000000)
# BASE_CLI=PATH adds an earlier 62811cli to each comparison; KINDS="prc raw"
# (of srec-canonical srec-lower srec-mixed raw prc prc-same ihex) runs those kinds alone.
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
  for kind in ${KINDS:-srec-canonical srec-lower srec-mixed raw prc prc-same ihex}; do
    case "$kind" in
      srec-canonical) ext=s9; python3 "$root/bench/big_image.py" srec "$folder/source.$ext" "$size" "$folder/record.bin" ;;
      srec-lower) ext=s9; python3 "$root/bench/big_image.py" srec "$folder/source.$ext" "$size" "$folder/record.bin" lower ;;
      srec-mixed) ext=s9; python3 "$root/bench/big_image.py" srec "$folder/source.$ext" "$size" "$folder/record.bin" mixed ;;
      raw) ext=elf; python3 "$root/bench/big_image.py" raw "$folder/source.$ext" "$size" "$folder/record.bin" ;;
      prc) ext=prc; python3 "$root/tests/imagefiles/fault_images.py" prc "$folder/source.$ext" 0 "$size" ;;
      prc-same)
        ext=prc
        python3 "$root/tests/imagefiles/fault_images.py" prc "$folder/source.$ext" 0 "$size"
        # Saved once with another value: the DATA resource in the encoder's form.
        "$cli" write --no-derive --no-sync -i "$folder/source.$ext" -s 34=320 >/dev/null ;;
      ihex)
        # 16 data bytes in 44 bytes of text (with the address records).
        ext=hex bytes=$((size * 356 / 1000))
        python3 "$root/bench/big_image.py" raw "$folder/image.bin" "$bytes" "$folder/record.bin"
        objcopy -I binary -O ihex "$folder/image.bin" "$folder/source.$ext"
        rm "$folder/image.bin" ;;
    esac
    source="$folder/source.$ext"
    echo "== $kind, $(stat -c %s "$source") bytes"
    commands=(--command-name "62811cli write" "$(write "$cli" "$ext")")
    [ -n "${BASE_CLI:-}" ] && commands+=(--command-name "62811cli write (earlier)" "$(write "$BASE_CLI" "$ext")")
    commands+=(--command-name cat "sh -c 'cat $source >$folder/out'" --command-name cp "cp $source $folder/out")
    case "$kind" in
      srec-*) commands+=(--command-name objcopy "objcopy -I srec -O srec $source $folder/out") ;;
      ihex) commands+=(--command-name objcopy "objcopy -I ihex -O ihex $source $folder/out") ;;
    esac
    hyperfine -N --style basic -r "$runs" -w 1 --prepare "cp $source $folder/work.$ext" \
      "${commands[@]}" 2>&1 | grep -vE '^ *$|Warning|outliers|--warmup|No ?--'
    for each in "$cli" ${BASE_CLI:-}; do
      cp "$source" "$folder/work.$ext"
      # A read, the dry run of the save, then the save itself, of the fresh copy.
      for verb in get dry-run write; do
        case "$verb" in
          get) line="$each get -i $folder/work.$ext 34" ;;
          dry-run) line="$(write "$each" "$ext") --dry-run" ;;
          write) line="$(write "$each" "$ext")" ;;
        esac
        peak=$(/usr/bin/time -v $line 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
        echo "peak memory of $each $verb: $((peak / 1024)) MiB"
      done
      before=$(stat -c %s "$source") after=$(stat -c %s "$folder/work.$ext")
      case "$kind" in
        prc) [ "$before" != "$after" ] || { echo "big_images: the prc save kept the length"; exit 1; } ;;
        prc-same) [ "$before" = "$after" ] || { echo "big_images: the prc-same save changed the length"; exit 1; } ;;
      esac
    done
    rm -f "$source" "$folder/work.$ext" "$folder/out"
  done
done
