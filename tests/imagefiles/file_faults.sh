#!/bin/bash
# Makes the file-system faults around opening and saving program images
# happen for real and checks what 62811cli does then: a full disk (tmpfs),
# a file-size limit, FIFOs, devices and folders in place of images, names
# that differ only in case, a PRC whose resources lie out of table order,
# standard output on /dev/full, kill -9 in the middle of a save, a second
# process truncating the image, and two saves of one file at once.
# Usage: file_faults.sh WORKDIR CLI [ARGS...]
#   (CLI may be an emulator followed by the program)
# QVD_FULL=1 makes the files bigger and the rounds more.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"; shift
cli=("$@")
rm -rf "$work"; mkdir -p "$work"
work="$(cd "$work" && pwd)"
heavy="${QVD_FULL:-0}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
}
trap cleanup EXIT
trap "exit 1" INT TERM

# --- images ----------------------------------------------------------------------
# The record is 480 pixels wide (register 04h = 3Bh); the edits set 640
# (4Fh) or 320 (27h), so every edit changes bytes.
make() { python3 "$here/fault_images.py" "$@" || { echo "FAIL: cannot make image $*"; exit 1; }; }

# --- running and judging ---------------------------------------------------------
# run SECONDS ARGS...: 62811cli under timeout; the status in rc, standard
# output and error (CR removed) in $work/out and $work/err. (The shell's own
# word on a signal goes to /dev/null: the checks say it.)
run() {
  local limit="$1"; shift
  { timeout "$limit" "${cli[@]}" "$@" >"$work/out.bytes" 2>"$work/err.bytes"; } 2>/dev/null
  rc=$?
  tr -d '\r' <"$work/out.bytes" >"$work/out"
  tr -d '\r' <"$work/err.bytes" >"$work/err"
}
# run_limited KIB SECONDS ARGS...: run with files limited to KIB KiB.
run_limited() {
  local kib="$1" limit="$2"; shift 2
  { bash -c 'ulimit -f "$1"; shift; exec "$@"' limit "$kib" timeout "$limit" "${cli[@]}" "$@" \
      >"$work/out.bytes" 2>"$work/err.bytes"; } 2>/dev/null
  rc=$?
  tr -d '\r' <"$work/out.bytes" >"$work/out"
  tr -d '\r' <"$work/err.bytes" >"$work/err"
}

# how STATUS: an exit status in words.
how() {
  case "$1" in
    124) echo "hung (killed by timeout)" ;;
    135) echo "SIGBUS (exit 135)" ;;
    137) echo "SIGKILL (exit 137)" ;;
    153) echo "SIGXFSZ (exit 153)" ;;
    *) if [ "$1" -gt 128 ]; then echo "signal $(($1 - 128)) (exit $1)"; else echo "exit $1"; fi ;;
  esac
}
said() { echo "stdout '$(head -c 300 "$work/out")', stderr '$(head -c 300 "$work/err")'"; }

# expect_saved WHAT PATH: the last run saved PATH and said so.
expect_saved() {
  [ "$rc" = 0 ] && [ "$(cat "$work/out")" = "Configuration data saved in file \"$2\"." ] ||
    { fail "$1: $(how "$rc"), wanted exit 0; $(said)"; return 1; }
}

# expect_refused WHAT ACTION PATH REASON: the last run exited with 3 and
# printed only the one line '62811cli: File "PATH" could not be ACTION
# because: REASON' (any non-empty reason when REASON is empty: the system's
# text, which Wine words its own way).
expect_refused() {
  local what="$1" action="$2" path="$3" reason="$4"
  [ "$rc" = 3 ] || { fail "$what: $(how "$rc"), wanted exit 3; $(said)"; return 1; }
  local head="62811cli: File \"$path\" could not be $action because: " line
  line="$(tr -d '\r' <"$work/err")"
  if [ "$(wc -l <"$work/err")" != 1 ] || [[ "$line" != "$head"?* ]] ||
     { [ -n "$reason" ] && [ "$line" != "$head$reason" ]; }; then
    fail "$what: message is '$(cat "$work/err")'"
    return 1
  fi
  [ -s "$work/out" ] && fail "$what: printed '$(cat "$work/out")' on standard output"
  return 0
}

. "$here/fault_helpers.sh"

# --- the images of the cases, and their results worked out here ------------------
img="$work/images"
mkdir -p "$img"
make raw "$img/raw.elf" 100000 5000
make raw "$img/raw-640.elf" 100000 5000 640
make paged-srec "$img/paged.s9" 60000 3000
make paged-srec "$img/paged-640.s9" 60000 3000 640 1
make srec "$img/copyable.s9" 100000 3000
make prc "$img/plain.prc"
make prc "$img/misordered.prc" 1
make raw "$img/block.bin" 4096 100
# The rewrite of this PRC is shorter (the encoder compresses the record's
# zero runs); of the page-sized S-record file, one byte longer.
cp "$img/plain.prc" "$work/probe.prc"
run 10 write --no-derive -i "$work/probe.prc" -s 34=640
[ "$rc" = 0 ] && [ "$(stat -c %s "$work/probe.prc")" != "$(stat -c %s "$img/plain.prc")" ] ||
  fail "setup: the PRC rewrite should change its length ($(how "$rc"), $(stat -c %s "$work/probe.prc") bytes)"
[ $(($(stat -c %s "$img/paged-640.s9") - $(stat -c %s "$img/paged.s9"))) = 1 ] &&
  [ $(($(stat -c %s "$img/paged.s9") % 4096)) = 0 ] || fail "setup: page-sized S-record files"

# --- a full disk -------------------------------------------------------------------
# In-place saves that change the length need room for a whole new file:
# refused, and the file keeps its bytes and its time. The S-record file
# fills whole pages, so even its one byte more needs a page the disk lacks.
for name in paged.s9 plain.prc; do
  full_disk "full-$name" || continue
  cp "$img/$name" "$disk/$name"
  touch -d '2001-02-03 04:05:06.789' "$disk/$name"
  fill_disk
  snapshot "$disk/$name"
  run 20 write --no-derive -i "$disk/$name" -s 34=640
  expect_refused "full disk, in-place write of $name" saved "$disk/$name" ""
  unchanged "full disk, in-place write of $name" "$disk/$name"
done
err_file="$work/err"
full_disk_common_cases
# Reading a sparse image (1 MiB, one written block) needs no room at all.
if full_disk full-sparse; then
  truncate -s 1M "$disk/sparse.exe"
  dd if="$img/block.bin" of="$disk/sparse.exe" bs=4096 seek=128 conv=notrunc 2>/dev/null
  fill_disk
  run 20 show -i "$disk/sparse.exe"
  [ "$rc" = 0 ] && [ -s "$work/out" ] || fail "full disk, show of a sparse image: $(how "$rc"); $(said)"
  run 20 get -i "$disk/sparse.exe" 34
  [ "$rc" = 0 ] && [ "$(cat "$work/out")" = 480 ] || fail "full disk, get of a sparse image: $(how "$rc"); $(said)"
fi

# --- a file-size limit -------------------------------------------------------------
# Save As of a 250 KB S-record file under a 64 KiB limit: refused (no
# signal), no partial copy, no temporary.
mkdir -p "$work/limit"
cp "$img/copyable.s9" "$work/limit/big.s9"
snapshot "$work/limit/big.s9"
run_limited 64 20 write --no-derive -i "$work/limit/big.s9" -s 34=640 -o "$work/limit/copy.s9"
expect_refused "64 KiB limit, Save As" saved "$work/limit/copy.s9" ""
unchanged "64 KiB limit, Save As" "$work/limit/big.s9"
# In place: the file is exactly at the limit, its rewrite one byte longer.
mkdir -p "$work/limit-grow"
cp "$img/paged.s9" "$work/limit-grow/grow.s9"
snapshot "$work/limit-grow/grow.s9"
run_limited $(($(stat -c %s "$img/paged.s9") / 1024)) 20 write --no-derive -i "$work/limit-grow/grow.s9" -s 34=640
expect_refused "limit at the file's size, in-place write that grows" saved "$work/limit-grow/grow.s9" ""
unchanged "limit at the file's size, in-place write that grows" "$work/limit-grow/grow.s9"

# --- FIFOs, devices and folders in place of images ----------------------------------
odd="$work/odd"
mkdir -p "$odd/d.exe"
mkfifo "$odd/pipe.exe" "$odd/target.elf" "$odd/export.csv"
ln -s /dev/zero "$odd/zero.exe"
cp "$img/raw.elf" "$odd/src.elf"
snapshot "$odd/src.elf"
not_regular="The specified file is not a regular file."
# verb, image, -o target or -, the failing step, the file named, reason
# (- for the system's text or ours)
while read -r verb image target action named reason; do
  args=(-i "$odd/$image" -s "34=640")
  [ "$target" != - ] && args+=(-o "$odd/$target")
  [ "$reason" = - ] && reason="" || reason="$not_regular"
  run 5 "$verb" "${args[@]}"
  what="$verb -i $image$([ "$target" != - ] && echo " -o $target")"
  expect_refused "$what" "$action" "$odd/$named" "$reason" && [ "$reason" = "" ] &&
    case "$(sed 's/.* because: //' "$work/err")" in "$not_regular" | *[Dd]irectory*) ;; *) fail "$what: reason '$(cat "$work/err")'" ;; esac
done <<'LIST'
show pipe.exe - opened pipe.exe ours
write pipe.exe - opened pipe.exe ours
show zero.exe - opened zero.exe ours
write zero.exe - opened zero.exe ours
show d.exe - opened d.exe -
write src.elf target.elf saved target.elf ours
write src.elf d.exe saved d.exe -
LIST
[ -p "$odd/pipe.exe" ] && [ -p "$odd/target.elf" ] && [ -d "$odd/d.exe" ] && [ -z "$(ls -A "$odd/d.exe")" ] ||
  fail "FIFOs or folder replaced or filled: $(ls -l "$odd" | tr '\n' ' ')"
unchanged "write into a FIFO or folder" "$odd/src.elf"
# An export into a FIFO nobody reads: refused at once, the FIFO stays.
start=$(now_ms)
run 5 export csv -o "$odd/export.csv"
[ "$rc" = 3 ] && [ -s "$work/err" ] && [ $(($(now_ms) - start)) -lt 3000 ] ||
  fail "export csv -o FIFO: $(how "$rc") after $(($(now_ms) - start)) ms, wanted exit 3 at once with a message; $(said)"
[ -p "$odd/export.csv" ] || fail "export csv -o FIFO: the FIFO was replaced"
# An export into /dev/null: done, and nothing made beside it or here.
mkdir -p "$work/devnull"
find /dev -maxdepth 1 -type f | sort >"$work/snap/dev.files"
ls -a "$work/devnull" >"$work/snap/devnull.names"
(cd "$work/devnull" && run 10 export csv -o /dev/null; echo "$rc" >"$work/rc")
[ "$(cat "$work/rc")" = 0 ] || fail "export csv -o /dev/null: $(how "$(cat "$work/rc")"); $(said)"
[ -c /dev/null ] || fail "export csv -o /dev/null: /dev/null is no device any more"
[ "$(find /dev -maxdepth 1 -type f | sort)" = "$(cat "$work/snap/dev.files")" ] ||
  fail "export csv -o /dev/null: new files in /dev: $(find /dev -maxdepth 1 -type f | tr '\n' ' ')"
same_names "export csv -o /dev/null" "$work/devnull" "$work/snap/devnull.names"

# --- names differing only in case (Linux tells them apart) ---------------------------
mkdir -p "$work/case"
cp "$img/raw.elf" "$work/case/a.elf"
snapshot "$work/case/a.elf"
run 10 write --no-derive -i "$work/case/a.elf" -s 34=640 -o "$work/case/A.ELF"
expect_saved "write --no-derive -i a.elf -o A.ELF" "$work/case/A.ELF"
same_bytes "write --no-derive -i a.elf -o A.ELF" "$work/case/A.ELF" "$img/raw-640.elf"
cmp -s "$work/case/a.elf" "$work/snap/$(echo "$work/case/a.elf" | tr / _)" ||
  fail "write --no-derive -i a.elf -o A.ELF: a.elf changed"

# --- a PRC whose resources lie out of table order ------------------------------------
# Code 1 is listed before DATA but lies behind it: a rewrite that changes the
# DATA resource's length cannot move it right, so it is refused.
mkdir -p "$work/prc"
cp "$img/misordered.prc" "$work/prc/misordered.prc"
snapshot "$work/prc/misordered.prc"
run 10 show -i "$work/prc/misordered.prc"
[ "$rc" = 0 ] && [ -s "$work/out" ] || fail "show of the misordered PRC: $(how "$rc"); $(said)"
run 10 write --no-derive -i "$work/prc/misordered.prc" -s 34=640
expect_refused "write of the misordered PRC" saved "$work/prc/misordered.prc" "The PRC file cannot be successfully decoded."
unchanged "write of the misordered PRC" "$work/prc/misordered.prc"

# --- standard output on a full device -------------------------------------------------
for args in "show" "get 34"; do
  # shellcheck disable=SC2086
  { timeout 10 "${cli[@]}" $args >/dev/full 2>"$work/err"; } 2>/dev/null
  rc=$?
  [ "$rc" = 3 ] && [ -s "$work/err" ] || fail "$args > /dev/full: $(how "$rc"), wanted exit 3 and a message; stderr '$(cat "$work/err")'"
done
{ timeout 10 "${cli[@]}" export csv -o - >/dev/full 2>/dev/null; } 2>/dev/null
rc=$?
[ "$rc" = 3 ] || fail "export csv -o - > /dev/full: $(how "$rc"), wanted exit 3"

# --- kill -9 in the middle of a save ----------------------------------------------------
# A 20 MB S-record file (50 MB with QVD_FULL=1) whose rewrite grows it;
# killed at delays spread over the time a whole save takes. After each kill
# the file is the old one or the saved one, and nothing else lies beside it.
kill_bytes=$((heavy == 1 ? 20000000 : 8000000))
make srec "$img/kill.s9" $kill_bytes $((kill_bytes / 2))
make srec "$img/kill-640.s9" $kill_bytes $((kill_bytes / 2)) 640 1
mkdir -p "$work/kill-time" "$work/kill"
cp "$img/kill.s9" "$work/kill-time/kill.s9"
start=$(now_ms)
run 60 write --no-derive -i "$work/kill-time/kill.s9" -s 34=640
took=$(($(now_ms) - start))
if expect_saved "write of the big S-record file" "$work/kill-time/kill.s9" &&
   same_bytes "write of the big S-record file" "$work/kill-time/kill.s9" "$img/kill-640.s9"; then
  rm -rf "$work/kill-time"
  cp "$img/kill.s9" "$work/kill/kill.s9"
  ls -a "$work/kill" >"$work/snap/kill.names"
  killed=0
  for round in $(seq 0 9); do
    cp "$img/kill.s9" "$work/kill/kill.s9"
    # 5% to 95% of the save's time, and a little at random
    delay=$((took * (10 * round + 5) / 100 + RANDOM % (took / 20 + 1) + 1))
    { timeout -s KILL "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))" \
        "${cli[@]}" write --no-derive -i "$work/kill/kill.s9" -s 34=640 >/dev/null 2>&1; } 2>/dev/null
    status=$?
    [ "$status" = 137 ] && killed=$((killed + 1))
    [ "$status" = 0 ] || [ "$status" = 137 ] || fail "kill -9 after $delay ms: $(how "$status")"
    cmp -s "$work/kill/kill.s9" "$img/kill.s9" || cmp -s "$work/kill/kill.s9" "$img/kill-640.s9" ||
      fail "kill -9 after $delay ms ($(how "$status")): the file is neither old nor saved: $(stat -c %s "$work/kill/kill.s9") bytes (old $(stat -c %s "$img/kill.s9"), saved $(stat -c %s "$img/kill-640.s9")); $(cmp "$work/kill/kill.s9" "$img/kill.s9" 2>&1 | head -1)"
    # The new file has no name until the moment it replaces the image; a
    # kill in that moment leaves it named, and the next save that makes a
    # new file there removes it (no live save holds it).
    cp "$img/kill.s9" "$work/kill/kill.s9"
    run 60 write --no-derive -i "$work/kill/kill.s9" -s 34=640
    [ "$rc" = 0 ] || fail "kill -9 after $delay ms: the save after it: $(how "$rc"); $(said)"
    same_names "kill -9 after $delay ms ($(how "$status")), then a save" "$work/kill" "$work/snap/kill.names"
    find "$work/kill" -mindepth 1 ! -name kill.s9 -exec rm -rf {} +   # for the next round
  done
  echo "kill -9: a save takes $took ms; $killed of 10 rounds killed it"
fi

# --- a second process truncating the image ----------------------------------------------
# Rounds of: the image restored, a process that, a random time after the
# program starts, cuts the file to a third of its size again and again, and
# a write or get of it. The program exits with 0 or 3 (never by a signal);
# the file is the old image, the saved one, or what the cut leaves of either.
cat >"$work/cutter.py" <<'PY'
import os
import sys
import time

# PATH SIZE DELAY_MS FOLDER: says "ready" in FOLDER, waits for "go" there,
# then after DELAY_MS cuts PATH to SIZE every half millisecond until "stop"
# appears (two seconds at most).
path, size, delay, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) / 1000, sys.argv[4]
open(os.path.join(folder, "ready"), "w").close()
deadline = time.monotonic() + 10
while not os.path.exists(os.path.join(folder, "go")) and time.monotonic() < deadline:
    time.sleep(0.0001)
time.sleep(delay)
deadline = time.monotonic() + 2
while not os.path.exists(os.path.join(folder, "stop")) and time.monotonic() < deadline:
    try:
        os.truncate(path, size)
    except OSError:
        pass
    time.sleep(0.0005)
PY
cut_rounds=$((heavy == 1 ? 30 : 15))
cut_raw=$((heavy == 1 ? 12000000 : 6000000)) cut_srec=$((heavy == 1 ? 1600000 : 800000))
make raw "$img/cut.elf" $cut_raw 4096
make raw "$img/cut-640.elf" $cut_raw 4096 640
make srec "$img/cut.s9" $cut_srec 4096
make srec "$img/cut-640.s9" $cut_srec 4096 640 1
for name in cut.elf cut.s9; do
  old="$img/$name" new="$img/${name%.*}-640.${name##*.}"
  folder="$work/cut-$name"
  mkdir -p "$folder"
  file="$folder/$name"
  third=$(($(stat -c %s "$old") / 3))
  longest=$(stat -c %s "$old"); [ "$(stat -c %s "$new")" -gt "$longest" ] && longest=$(stat -c %s "$new")
  cp "$old" "$file"
  start=$(now_ms); run 20 write --no-derive -i "$file" -s 34=640; span=$(($(now_ms) - start + 1))
  statuses=""
  for verb in write get; do
    for round in $(seq 1 $cut_rounds); do
      cp "$old" "$file"
      rm -f "$folder/ready" "$folder/go" "$folder/stop"
      delay=$((RANDOM % span))
      python3 "$work/cutter.py" "$file" "$third" "$delay" "$folder" &
      cutter=$!
      for _ in $(seq 1 500); do [ -e "$folder/ready" ] && break; sleep 0.01; done
      touch "$folder/go"
      if [ "$verb" = write ]; then run 20 write --no-derive -i "$file" -s 34=640; else run 20 get -i "$file" 34; fi
      touch "$folder/stop"
      wait "$cutter"
      statuses+=" $verb:$rc"
      what="$verb of $name cut to $third bytes after $delay ms"
      [ "$rc" = 0 ] || [ "$rc" = 3 ] || fail "$what: $(how "$rc"); $(said)"
      [ "$verb" = get ] && [ "$rc" = 0 ] && [ "$(cat "$work/out")" != 480 ] && fail "$what: got '$(cat "$work/out")'"
      size=$(stat -c %s "$file")
      if [ "$size" -gt "$longest" ]; then
        fail "$what: the file grew to $size bytes (old $(stat -c %s "$old"), saved $(stat -c %s "$new"))"
      elif ! cmp -s -n "$size" "$file" "$old" && { [ "$verb" = get ] || ! cmp -s -n "$size" "$file" "$new"; }; then
        fail "$what: $size bytes, neither the old nor the saved image nor a cut of them; $(cmp "$file" "$old" 2>&1 | head -1)"
      fi
    done
  done
  echo "truncation of $name (a write takes $span ms):$(echo "$statuses" | tr ' ' '\n' | grep . | sort | uniq -c | awk '{printf " %s x%s", $2, $1}')"
  same_names "cut $name" "$folder" <(printf '%s\n' . .. "$name" ready go stop)
done

# --- two saves of one file at once ---------------------------------------------------------
# A sets 320 pixels, B 640. Both succeed (one after the other) or one is
# refused with a message; the file is then what A then B, or B then A, or
# the one that succeeded alone makes of it.
pair_rounds=$((heavy == 1 ? 100 : 50))
make raw "$img/pair.elf" 1000000 500000
make raw "$img/pair-320.elf" 1000000 500000 320
make raw "$img/pair-640.elf" 1000000 500000 640
make srec "$img/pair.s9" 300000 150000
make srec "$img/pair-320.s9" 300000 150000 320 1
make srec "$img/pair-640.s9" 300000 150000 640 1
# The PRC's serial results, made by saving copies one after the other.
cp "$img/plain.prc" "$img/pair.prc"
cp "$img/plain.prc" "$img/pair-640.prc"
cp "$img/plain.prc" "$img/pair-320.prc"
for order in "34=320 34=640 pair-640.prc" "34=640 34=320 pair-320.prc"; do
  read -r first second result <<<"$order"
  run 10 write --no-derive -i "$img/$result" -s "$first" && run 10 write --no-derive -i "$img/$result" -s "$second"
  [ "$rc" = 0 ] || fail "setup: serial PRC saves: $(how "$rc"); $(said)"
done
mkdir -p "$work/pair"
for name in pair.elf pair.s9 pair.prc; do
  base="${name%.*}" ext="${name##*.}"
  file="$work/pair/$name"
  after_b="$img/$base-640.$ext" after_a="$img/$base-320.$ext"   # A then B, B then A
  cmp -s "$after_a" "$after_b" && fail "setup: the two serial results of $name are the same"
  bad=0 signals=0 wrong=0
  for round in $(seq 1 $pair_rounds); do
    cp "$img/$name" "$file"
    for who in a b; do
      width=320; [ $who = b ] && width=640
      ( { timeout 20 "${cli[@]}" write --no-derive -i "$file" -s 34=$width >"$work/pair/$who.out" 2>"$work/pair/$who.err"; } 2>/dev/null
        echo $? >"$work/pair/$who.rc" ) &
    done
    wait
    a=$(cat "$work/pair/a.rc") b=$(cat "$work/pair/b.rc")
    problem=""
    for who in a b; do
      s=$(cat "$work/pair/$who.rc")
      { [ "$s" = 0 ] || { [ "$s" = 3 ] && [ -s "$work/pair/$who.err" ]; }; } ||
        problem+="$who: $(how "$s") $(head -c 200 "$work/pair/$who.err"); "
      [ "$s" -gt 128 ] && signals=$((signals + 1))
    done
    before="$problem"
    if [ "$a" = 0 ] && [ "$b" = 0 ]; then
      cmp -s "$file" "$after_a" || cmp -s "$file" "$after_b" || problem+="both saved, the file is neither serial result ($(stat -c %s "$file") bytes; $(cmp "$file" "$after_b" 2>&1 | head -1)); "
    elif [ "$a" = 0 ]; then
      cmp -s "$file" "$after_a" || problem+="A saved alone, the file is not A's result ($(stat -c %s "$file") bytes); "
    elif [ "$b" = 0 ]; then
      cmp -s "$file" "$after_b" || problem+="B saved alone, the file is not B's result ($(stat -c %s "$file") bytes); "
    else
      problem+="neither saved; "
    fi
    [ "$problem" != "$before" ] && wrong=$((wrong + 1))
    if [ -n "$problem" ]; then
      bad=$((bad + 1))
      [ $bad -le 3 ] && fail "two saves of $name at once, round $round: A $(how "$a"), B $(how "$b"): $problem"
    fi
  done
  [ $bad -gt 3 ] && fail "two saves of $name at once: $bad of $pair_rounds rounds went wrong (first 3 shown): $signals saves ended by a signal, $wrong rounds left wrong bytes"
  rm -f "$work/pair/"*.out "$work/pair/"*.err "$work/pair/"*.rc
  same_names "two saves of $name at once" "$work/pair" <(printf '%s\n' . .. "$name")
  rm -f "$file"
done

# --- two saves of different settings at once -----------------------------------------------
# A sets the width, B a register the width does not touch. Each save reads
# and writes under one lock, so the second sees the first: the file ends
# with both edits, never with one of them lost.
disjoint_rounds=$((heavy == 1 ? 60 : 25))
mkdir -p "$work/both"
for name in pair.elf pair.prc; do
  base="${name%.*}" ext="${name##*.}"
  file="$work/both/$name"
  for order in ab ba; do
    cp "$img/$name" "$work/both/$order.$ext"
    if [ $order = ab ]; then edits=("-s 34=320" "-r 4=0x55"); else edits=("-r 4=0x55" "-s 34=320"); fi
    for e in "${edits[@]}"; do
      # shellcheck disable=SC2086
      run 10 write --no-derive -i "$work/both/$order.$ext" $e
      [ "$rc" = 0 ] || fail "setup: serial saves of $name: $(how "$rc"); $(said)"
    done
  done
  cp "$img/$name" "$work/both/a.$ext"; run 10 write --no-derive -i "$work/both/a.$ext" -s 34=320
  cmp -s "$work/both/ab.$ext" "$work/both/a.$ext" && fail "setup: the register edit changes nothing in $name"
  lost=0
  for round in $(seq 1 $disjoint_rounds); do
    cp "$img/$name" "$file"
    timeout 20 "${cli[@]}" write --no-derive -i "$file" -s 34=320 >/dev/null 2>"$work/both/a.err" & pa=$!
    timeout 20 "${cli[@]}" write --no-derive -i "$file" -r 4=0x55 >/dev/null 2>"$work/both/b.err" & pb=$!
    wait $pa; ra=$?; wait $pb; rb=$?
    if [ $ra != 0 ] || [ $rb != 0 ] || ! { cmp -s "$file" "$work/both/ab.$ext" || cmp -s "$file" "$work/both/ba.$ext"; }; then
      lost=$((lost + 1))
      [ $lost -le 3 ] && fail "two saves of different settings of $name, round $round: A $(how $ra), B $(how $rb), $(stat -c %s "$file") bytes, $(head -c 200 "$work/both/a.err" "$work/both/b.err")"
    fi
  done
  [ $lost -gt 3 ] && fail "two saves of different settings of $name: $lost of $disjoint_rounds rounds lost an edit or failed"
done

rm -rf "$img" "$work/snap"   # the big images; the files of the cases stay to be looked at
[ $failures -eq 0 ] && echo "file faults: all cases passed"
exit $((failures > 0))
