#!/bin/bash
# The file-system faults of file_faults.sh made real for 62811cli.exe under
# Wine, as far as Wine passes them on to a Windows program: a full disk
# (tmpfs), a file another program keeps locked (a native process, another
# Wine process), saves of a Windows and a native program meeting at one
# file, an immutable file, FIFOs, devices and folders in place of images,
# an image with a second name, a save cut off at each of its steps and
# kill -9 in the middle of a save, and what the next open does then.
# Usage: file_faults_wine.sh WORKDIR NATIVE_CLI LOCK_HOLDER CLI [ARGS...]
#   NATIVE_CLI   the native 62811cli; where it is not built, the cases that
#                need it are skipped with a message
#   LOCK_HOLDER  file_lock_holder.exe (run with CLI's emulator)
#   CLI...       the Wine command for 62811cli.exe: the emulator, then the program
# QVD_FULL=1 makes the rounds more.
set -u
work="$1" native="$2" holder="$3"; shift 3
cli=("$@")
emulator=("${cli[@]:0:${#cli[@]}-1}")   # the words before the program
here="$(cd "$(dirname "$0")" && pwd)"
# A run stopped half-way may have left its disks mounted and an immutable
# file behind.
if [ -d "$work" ]; then
  findmnt -rn -o TARGET | grep -F "$(cd "$work" && pwd)/" | while read -r m; do umount -l "$m"; done
  chattr -R -i "$work" 2>/dev/null
fi
rm -rf "$work"; mkdir -p "$work"
work="$(cd "$work" && pwd)"
heavy="${QVD_FULL:-0}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
have_native=1
if [ ! -x "$native" ]; then
  have_native=0
  echo "SKIP: no native 62811cli at '$native' (build the native tree): the cases of a native and a Windows program at one file"
fi

mounts=() immutable=() keeper=""
cleanup() {
  local m
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  for m in "${immutable[@]}"; do chattr -i "$m" 2>/dev/null; done
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
}
trap cleanup EXIT
trap "exit 1" INT TERM

# --- images: the makers of the file-fault tests ---------------------------------
# The record is 480 pixels wide (register 04h = 3Bh, setting 34); the edits
# set 640 or 320, or register 09h (FPFRAME start, 01h) to 05h.
make() { python3 "$here/fault_images.py" "$@" || { echo "FAIL: cannot make image $*"; exit 1; }; }

# --- running and judging (as in file_faults.sh) ----------------------------------
# run SECONDS ARGS...: 62811cli.exe under timeout; run_native the same for
# the native 62811cli. The status in rc, standard output and error (CR
# removed) in $o.out and $o.err: $o is $work/fg, or a background case's own.
o="$work/fg"
run_with() {
  local limit="$1"; shift
  { timeout "$limit" "$@" >"$o.out.bytes" 2>"$o.err.bytes"; } 2>/dev/null
  rc=$?
  tr -d '\r' <"$o.out.bytes" >"$o.out"
  tr -d '\r' <"$o.err.bytes" >"$o.err"
}
run() { local limit="$1"; shift; run_with "$limit" "${cli[@]}" "$@"; }
run_native() { local limit="$1"; shift; run_with "$limit" "$native" "$@"; }
# run_by wine|native SECONDS ARGS...
run_by() { local who="$1"; shift; if [ "$who" = wine ]; then run "$@"; else run_native "$@"; fi; }

how() {
  case "$1" in
    124) echo "hung (killed by timeout)" ;;
    *) if [ "$1" -gt 128 ]; then echo "signal $(($1 - 128)) (exit $1)"; else echo "exit $1"; fi ;;
  esac
}
said() { echo "stdout '$(head -c 300 "$o.out")', stderr '$(head -c 300 "$o.err")'"; }

expect_saved() {
  [ "$rc" = 0 ] && [ "$(cat "$o.out")" = "Configuration data saved in file \"$2\"." ] ||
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
  line="$(tr -d '\r' <"$o.err")"
  if [ "$(wc -l <"$o.err")" != 1 ] || [[ "$line" != "$head"?* ]] ||
     { [ -n "$reason" ] && [ "$line" != "$head$reason" ]; }; then
    fail "$what: message is '$(cat "$o.err")'"
    return 1
  fi
  [ -s "$o.out" ] && fail "$what: printed '$(cat "$o.out")' on standard output"
  return 0
}

. "$here/fault_helpers.sh"

# wait_for FILE: true once FILE exists (10 s at most).
wait_for() {
  local _
  for _ in $(seq 1 200); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}

# One Windows program of ours for the whole run keeps the Wine server up:
# otherwise the server stops after each program and starts again for the
# next, and a program that meets it stopping fails to start. (A server it
# starts inherits its output: /dev/null, not this test's.)
mkdir -p "$work/keeper"
touch "$work/keeper/file"
"${emulator[@]}" "$holder" "$work/keeper/file" shared 280 "$work/keeper/ready" "$work/keeper/released" </dev/null \
  >/dev/null 2>&1 &
keeper=$!
wait_for "$work/keeper/ready" || echo "note: the Wine server keeper did not start"

# --- the images of the cases -------------------------------------------------------
img="$work/images"
mkdir -p "$img"
make raw "$img/raw.elf" 100000 5000
make raw "$img/raw-640.elf" 100000 5000 640
make paged-srec "$img/paged.s9" 60000 3000
make paged-srec "$img/paged-640.s9" 60000 3000 640 1
make srec "$img/copyable.s9" 100000 3000
make prc "$img/plain.prc"
# The PRC as 62811cli.exe saves it with 640 pixels: shorter than before (the
# encoder compresses the record's zero runs); the native 62811cli must save
# the same bytes.
cp "$img/plain.prc" "$img/plain-640.prc"
run 20 write --no-derive -i "$img/plain-640.prc" -s 34=640
expect_saved "setup: write of the PRC" "$img/plain-640.prc"
[ "$(stat -c %s "$img/plain-640.prc")" != "$(stat -c %s "$img/plain.prc")" ] ||
  fail "setup: the PRC rewrite should change its length"
run 20 get -i "$img/plain-640.prc" 34
[ "$rc" = 0 ] && [ "$(cat "$o.out")" = 640 ] || fail "setup: the saved PRC: get 34 $(how "$rc"); $(said)"
if [ $have_native = 1 ]; then
  cp "$img/plain.prc" "$work/native.prc"
  run_native 20 write --no-derive -i "$work/native.prc" -s 34=640
  cmp -s "$work/native.prc" "$img/plain-640.prc" || fail "setup: the native and the Windows 62811cli save the PRC differently"
  rm -f "$work/native.prc"
fi
[ $(($(stat -c %s "$img/paged-640.s9") - $(stat -c %s "$img/paged.s9"))) = 1 ] &&
  [ $(($(stat -c %s "$img/paged.s9") % 4096)) = 0 ] || fail "setup: page-sized S-record files"

# --- a file another program keeps locked --------------------------------------------
# Each case runs in the background on a file of its own, while the other
# cases go on: a holder takes the save lock of raw.elf and says "ready";
# then the program under test runs; the holder says "released" just before
# it lets go. A save waits for the lock up to 10 seconds, a read waits for
# an exclusive lock only.
cat >"$work/hold.py" <<'PY'
import fcntl
import os
import struct
import sys
import time

# PATH exclusive|shared SECONDS READY RELEASED: an open file description
# lock on the byte at 4000000000000000h, one byte long.
path, mode, seconds, ready, released = sys.argv[1:6]
fd = os.open(path, os.O_RDWR)
kind = fcntl.F_WRLCK if mode == "exclusive" else fcntl.F_RDLCK
# struct flock: l_type, l_whence, l_start, l_len, l_pid
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", kind, os.SEEK_SET, 0x4000000000000000, 1, 0))
open(ready, "w").close()
time.sleep(float(seconds))
open(released, "w").close()
os.close(fd)
PY
# lock_case NAME HOLDER MODE SECONDS RUNNER EXPECT VERB [ARGS...]: HOLDER
# (native: hold.py, wine: file_lock_holder.exe) keeps a MODE lock for SECONDS,
# then RUNNER (wine: 62811cli.exe, native: 62811cli) runs VERB -i FILE ARGS.
# EXPECT: waits (saved once the holder let go), times-out (the lock message
# after 10 s or more, while the holder still held the lock, the file as it
# was), at-once (done while the lock was held).
lock_case() {
  local name="$1" who="$2" mode="$3" seconds="$4" runner="$5" expect="$6" verb="$7"; shift 7
  local folder="$work/lock-$name" o="$work/lock-$name/run" start took
  local what="$verb by $runner, $who holding the lock ($mode) for $seconds s"
  mkdir -p "$folder/image"
  local file="$folder/image/raw.elf"
  cp "$img/raw.elf" "$file"
  touch -d '2001-02-03 04:05:06.789' "$file"
  snapshot "$file"
  if [ "$who" = native ]; then
    timeout 60 python3 "$work/hold.py" "$file" "$mode" "$seconds" "$folder/ready" "$folder/released" \
      2>"$folder/holder.err" &
  else
    timeout 60 "${emulator[@]}" "$holder" "$file" "$mode" "$seconds" "$folder/ready" "$folder/released" \
      2>"$folder/holder.err" &
  fi
  local holding=$!
  wait_for "$folder/ready" || { fail "$what: the holder never held the lock: $(tr -d '\r' <"$folder/holder.err")"; return; }
  start=$(now_ms)
  run_by "$runner" 40 "$verb" -i "$file" "$@"
  took=$(($(now_ms) - start))
  local released=0; [ -e "$folder/released" ] && released=1
  case "$expect" in
    waits)
      expect_saved "$what" "$file" && same_bytes "$what" "$file" "$img/raw-640.elf"
      [ $released = 1 ] || fail "$what: saved after $took ms, while the lock was still held" ;;
    times-out)
      expect_refused "$what" saved "$file" "Another program has kept the file locked for more than 10 seconds."
      [ $took -ge 10000 ] || fail "$what: gave up after $took ms, before 10 s"
      [ $released = 0 ] || fail "$what: ended after $took ms, only after the lock was let go"
      unchanged "$what" "$file" ;;
    at-once)
      [ "$rc" = 0 ] && [ "$(cat "$o.out")" = 480 ] || fail "$what: $(how "$rc"); $(said)"
      [ $released = 0 ] || fail "$what: done after $took ms, only after the lock was let go" ;;
  esac
  wait "$holding" || fail "$what: the holder failed: $(tr -d '\r' <"$folder/holder.err")"
  echo "$what: $(how "$rc") after $took ms"
}
lock_jobs=() lock_pids=()
# name, holder, lock, seconds held, runner, expected, verb and edits
while read -r name who mode seconds runner expect verb edits; do
  [ "$runner" = native ] && [ $have_native = 0 ] && { echo "SKIP: lock case $name: needs the native 62811cli"; continue; }
  # shellcheck disable=SC2086
  lock_case "$name" "$who" "$mode" "$seconds" "$runner" "$expect" "$verb" $edits >"$work/lock-$name.log" 2>&1 &
  lock_jobs+=("$name") lock_pids+=($!)
done <<'LIST'
native-2s   native exclusive 2  wine   waits     write --no-derive -s 34=640
native-12s  native exclusive 12 wine   times-out write --no-derive -s 34=640
reader      native shared    3  wine   at-once   get 34
reader-save native shared    2  wine   waits     write --no-derive -s 34=640
windows-2s  wine   exclusive 2  native waits     write --no-derive -s 34=640
windows-12s wine   exclusive 12 native times-out write --no-derive -s 34=640
two-windows wine   exclusive 2  wine   waits     write --no-derive -s 34=640
LIST

# --- a full disk -------------------------------------------------------------------
# The Windows program cannot move a new file onto one it keeps locked, so
# an in-place save that changes the length rewrites the file itself, after
# a journal of the old bytes beside it: on a full disk the journal finds no
# room, whether the file would grow or shrink, and the save is refused; the
# file keeps its bytes and its time, and no temporary or journal is left.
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
err_file="$o.err"
full_disk_common_cases

# --- an immutable image (refused even to root) ----------------------------------------
# On the file system of the work folder, where it takes chattr +i: an
# in-place save is refused and leaves the file as it was; Save As from it
# makes a copy that is saved in place again.
ro="$work/immutable"
mkdir -p "$ro"
cp "$img/plain.prc" "$ro/locked.prc"
touch -d '2001-02-03 04:05:06.789' "$ro/locked.prc"
if chattr +i "$ro/locked.prc" 2>"$work/chattr.err"; then
  immutable+=("$ro/locked.prc")
  snapshot "$ro/locked.prc"
  run 20 write --no-derive -i "$ro/locked.prc" -s 34=640
  expect_refused "in-place write of an immutable PRC" saved "$ro/locked.prc" ""
  unchanged "in-place write of an immutable PRC" "$ro/locked.prc"
  run 20 write --no-derive -i "$ro/locked.prc" -s 34=640 -o "$ro/copy.prc"
  expect_saved "Save As from an immutable PRC" "$ro/copy.prc" &&
    same_bytes "Save As from an immutable PRC" "$ro/copy.prc" "$img/plain-640.prc"
  case "$(lsattr -d "$ro/copy.prc" 2>/dev/null | cut -d' ' -f1)" in
    *i*) fail "Save As from an immutable PRC: the copy is immutable too" ;;
  esac
  run 20 write --no-derive -i "$ro/copy.prc" -s 34=320
  expect_saved "in-place write of the copy of an immutable PRC" "$ro/copy.prc"
  cmp -s "$ro/locked.prc" "$work/snap/$(echo "$ro/locked.prc" | tr / _)" ||
    fail "Save As from an immutable PRC: the PRC changed"
  same_names "Save As from an immutable PRC" "$ro" <(printf '%s\n' . .. locked.prc copy.prc)
  chattr -i "$ro/locked.prc"
else
  echo "SKIP: immutable image: chattr +i does not work in $ro ($(head -1 "$work/chattr.err"))"
fi

# --- an image with a second name ---------------------------------------------------------
# A PRC whose rewrite changes its length, with a hard link: a new file in
# its place would leave the other name with the old bytes, so it is
# rewritten in place (Wine must report the link count for that).
mkdir -p "$work/linked"
cp "$img/plain.prc" "$work/linked/a.prc"
ln "$work/linked/a.prc" "$work/linked/b.prc"
run 20 write --no-derive -i "$work/linked/a.prc" -s 34=640
expect_saved "in-place write of a PRC with a second name" "$work/linked/a.prc" &&
  same_bytes "in-place write of a PRC with a second name" "$work/linked/b.prc" "$img/plain-640.prc"
[ "$(stat -c %h "$work/linked/a.prc")" = 2 ] || fail "in-place write of a PRC with a second name: the names were parted"
same_names "in-place write of a PRC with a second name" "$work/linked" <(printf '%s\n' . .. a.prc b.prc)

# --- what the system keeps of a file -----------------------------------------------------
# A rewrite that changes the length keeps the file's mode, and a save
# through a symbolic link writes the linked file and leaves the link.
mkdir -p "$work/kept"
cp "$img/plain.prc" "$work/kept/private.prc"
chmod 600 "$work/kept/private.prc"
run 20 write --no-derive -i "$work/kept/private.prc" -s 34=640
expect_saved "in-place write of a PRC of mode 600" "$work/kept/private.prc" &&
  same_bytes "in-place write of a PRC of mode 600" "$work/kept/private.prc" "$img/plain-640.prc"
[ "$(stat -c %a "$work/kept/private.prc")" = 600 ] ||
  fail "in-place write of a PRC of mode 600: the mode is now $(stat -c %a "$work/kept/private.prc")"
cp "$img/plain.prc" "$work/kept/real.prc"
ln -s real.prc "$work/kept/link.prc"
run 20 write --no-derive -i "$work/kept/link.prc" -s 34=640
expect_saved "in-place write through a symbolic link" "$work/kept/link.prc" &&
  same_bytes "in-place write through a symbolic link" "$work/kept/real.prc" "$img/plain-640.prc"
[ -L "$work/kept/link.prc" ] || fail "in-place write through a symbolic link: the link was replaced"

# --- a save cut off: its journal, and the next open -------------------------------------
# A save that changes the length rewrites the image in place after a
# journal of the old bytes (.62811cfg-, 32 hexadecimal digits, .journal)
# beside the image, or in the state folder (%LOCALAPPDATA%\62811cfg) where
# the image's folder takes no new file. QVD_SAVE_STOP_AT ends the save at
# once at a step, as a kill there would: journal (made, the image not yet
# touched), image (part of the new bytes written: the file torn), written
# (all new bytes on the disk, the journal not yet removed). The next open,
# by any verb, puts the old bytes back where the save had not finished and
# says so on standard error; the journal of a finished save goes silently.
journal_shape='^\.62811cfg-[0-9a-f]{32}\.journal$'
# journals_in FOLDER: the names of journal shape in FOLDER, one a line.
journals_in() { ls -A "$1" | grep -E "$journal_shape"; }
state_folder="$(timeout 20 "${emulator[@]}" cmd /c 'echo %LOCALAPPDATA%' </dev/null 2>/dev/null | tr -d '\r')"
state_folder="$(timeout 20 "${emulator[@]}" winepath -u "$state_folder" </dev/null 2>/dev/null)/62811cfg"
[ "$state_folder" != /62811cfg ] || fail "setup: Wine does not name the state folder"
cp "$img/plain.prc" "$img/plain-320.prc"
run 20 write --no-derive -i "$img/plain-320.prc" -s 34=320
expect_saved "setup: write of the PRC with 320 pixels" "$img/plain-320.prc"
# step, where the journal goes (beside|state), what the next open says on
# standard error (undone|-) and on standard output (saved: the save's line),
# the file after it (old, or saved with that width), the verb and its words
while read -r step place said output after verb words; do
  dir="$work/cut/$step-$place-$verb"
  f="$dir/image.prc"
  what="a save cut off at '$step' (journal $place), then $verb"
  mkdir -p "$dir"
  cp "$img/plain.prc" "$f"
  journals="$dir"
  if [ "$place" = state ]; then
    journals="$state_folder"
    chattr +i "$dir" 2>"$work/chattr.err" ||
      { echo "SKIP: $what: chattr +i does not work in $dir ($(head -1 "$work/chattr.err"))"; continue; }
    immutable+=("$dir")
  fi
  journals_in "$journals" 2>/dev/null >"$dir.before"
  run_with 20 env QVD_SAVE_STOP_AT="$step" "${cli[@]}" write --no-derive -i "$f" -s 34=640
  [ "$rc" = 137 ] || fail "$what: the stopped save: $(how "$rc"), wanted exit 137; $(said)"
  case "$step" in
    journal) cmp -s "$f" "$img/plain.prc" || fail "$what: the image changed before its journal was done" ;;
    image) cmp -s "$f" "$img/plain.prc" || cmp -s "$f" "$img/plain-640.prc" &&
             fail "$what: the image is not torn ($(stat -c %s "$f") bytes)" ;;
    written) same_bytes "$what: the stopped save" "$f" "$img/plain-640.prc" ;;
  esac
  journal="$(journals_in "$journals" 2>/dev/null | grep -vxF -f "$dir.before")"
  [ "$(echo "$journal" | grep -c .)" = 1 ] || fail "$what: journals after the stop: '$(echo $journal)' in $journals"
  [ "$place" = state ] && [ -n "$(journals_in "$dir")" ] && fail "$what: a journal beside the image too"
  # shellcheck disable=SC2086
  run 20 $verb -i "$f" $words
  want_err=""
  [ "$said" = undone ] && want_err="62811cli: $f: an interrupted save was undone"
  want_out="$output"
  [ "$output" = saved ] && want_out="Configuration data saved in file \"$f\"."
  [ "$rc" = 0 ] && [ "$(cat "$o.err")" = "$want_err" ] && [ "$(cat "$o.out")" = "$want_out" ] ||
    fail "$what: $(how "$rc"), wanted exit 0 with stdout '$want_out' and stderr '$want_err'; $(said)"
  case "$after" in
    old) same_bytes "$what" "$f" "$img/plain.prc" ;;
    *) same_bytes "$what" "$f" "$img/plain-$after.prc" ;;
  esac
  [ -n "$journal" ] && [ -e "$journals/$journal" ] && fail "$what: the journal $journal is still there"
  [ "$place" = state ] && chattr -i "$dir"
  same_names "$what" "$dir" <(printf '%s\n' . .. image.prc)
done <<'LIST'
journal beside undone 480   old get 34
image   beside undone 480   old get 34
image   beside undone saved 320 write --no-derive -s 34=320
written beside -      640   640 get 34
image   state  undone 480   old get 34
LIST

# --- kill -9 in the middle of a save ------------------------------------------------------
# An S-record file of 20 MB (50 MB with QVD_FULL=1) with its record near
# the start, whose rewrite is one byte longer: 62811cli.exe rewrites nearly
# all of it in place after a journal. The Wine process is killed, in half
# of the rounds at a moment spread over the time an unkilled save takes, in
# the other half a random 0 to 8 ms after the journal got its name, when the
# rewrite begins (a few milliseconds of the save's time). Then one get: the
# file is the old one or the saved one, byte for byte, as the width it says
# (the interrupted save undone only where it is the old one), and no
# journal is left; nor is the file ever torn while no journal lies beside
# it. One save at the end clears what the kills left of their temporaries.
kill_bytes=$((heavy == 1 ? 20000000 : 8000000))
kill_rounds=$((heavy == 1 ? 48 : 16))
make srec "$img/kill.s9" $kill_bytes 3000
make srec "$img/kill-640.s9" $kill_bytes 3000 640 1
kd="$work/kill"
mkdir -p "$kd"
kf="$kd/kill.s9"
# The shortest of three unkilled saves (a save that meets the disk writing
# back takes many times as long).
took=""
for _ in 1 2 3; do
  cp "$img/kill.s9" "$kf"
  start=$(now_ms)
  run 60 write --no-derive -i "$kf" -s 34=640
  span=$(($(now_ms) - start))
  expect_saved "write of the big S-record file" "$kf" &&
    same_bytes "write of the big S-record file" "$kf" "$img/kill-640.s9" || { took=""; break; }
  [ -z "$took" ] || [ $span -lt $took ] && took=$span
done
# kill_at_journal PID: kills PID a random 0 to 8 ms after a journal is
# seen in $kd; false when none appears within the time of three saves.
kill_at_journal() {
  local pid="$1" start=${EPOCHREALTIME/[.,]/} deadline
  until compgen -G "$kd/.62811cfg-*.journal" >/dev/null; do
    [ $((${EPOCHREALTIME/[.,]/} - start)) -lt $((3000 * took + 2000000)) ] || return 1
  done
  deadline=$((${EPOCHREALTIME/[.,]/} + RANDOM % 8000))
  while [ "${EPOCHREALTIME/[.,]/}" -lt $deadline ]; do :; done
  kill -9 "$pid" 2>/dev/null
}
if [ -n "$took" ]; then
  killed=0 journaled=0 undone=0 missed=0 bad=0
  for round in $(seq 0 $((kill_rounds - 1))); do
    cp "$img/kill.s9" "$kf"
    problem="" how_killed=""
    timeout -s KILL 60 "${cli[@]}" write --no-derive -i "$kf" -s 34=640 >/dev/null 2>&1 &
    pid=$!
    # The Wine process is timeout's child (the emulator's script execs Wine).
    save=""
    for _ in $(seq 1 200); do save="$(pgrep -P "$pid")" && break; sleep 0.01; done
    if [ -z "$save" ]; then
      problem+="no process of the save was seen; "
    elif [ $((round % 2)) = 0 ]; then
      # 0 to 120% of the save's time, in steps, and a little at random
      step=$((took * 12 / (10 * (kill_rounds / 2)) + 1))
      delay=$((step * (round / 2) + RANDOM % step))
      how_killed="after $delay ms"
      sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
      kill -9 "$save" 2>/dev/null
    else
      how_killed="just after the journal was named"
      kill_at_journal "$save" ||
        { missed=$((missed + 1)); how_killed="(no journal seen)"; kill -9 "$save" 2>/dev/null; }
    fi
    wait "$pid" 2>/dev/null
    status=$?
    case "$status" in
      137) killed=$((killed + 1)) ;;
      0) ;;
      *) problem+="the save: $(how "$status"); " ;;
    esac
    journal="$(journals_in "$kd")"
    if [ -n "$journal" ]; then
      journaled=$((journaled + 1))
    elif ! cmp -s "$kf" "$img/kill.s9" && ! cmp -s "$kf" "$img/kill-640.s9"; then
      problem+="torn with no journal beside it ($(stat -c %s "$kf") bytes); "
    fi
    run 30 get -i "$kf" 34
    case "$rc:$(cat "$o.out"):$(cat "$o.err")" in
      "0:480:62811cli: $kf: an interrupted save was undone")
        undone=$((undone + 1)); want="$img/kill.s9" ;;
      0:480:) want="$img/kill.s9" ;;
      0:640:) want="$img/kill-640.s9" ;;
      *) want=""; problem+="the get: $(how "$rc"); $(said); " ;;
    esac
    [ -n "$want" ] && ! cmp -s "$kf" "$want" &&
      problem+="the file is not the one of width $(cat "$o.out") ($(stat -c %s "$kf") bytes; $(cmp "$kf" "$want" 2>&1 | head -1)); "
    [ -n "$(journals_in "$kd")" ] && problem+="a journal is left after the get: $(journals_in "$kd" | tr '\n' ' '); "
    if [ -n "$problem" ]; then
      bad=$((bad + 1))
      [ $bad -le 3 ] && fail "kill -9 $how_killed, round $round ($(how "$status")): $problem"
    fi
  done
  [ $bad -gt 3 ] && fail "kill -9 during a save: $bad of $kill_rounds rounds went wrong (first 3 shown)"
  cp "$img/kill.s9" "$kf"
  run 60 write --no-derive -i "$kf" -s 34=640
  expect_saved "the save after the kills" "$kf" && same_bytes "the save after the kills" "$kf" "$img/kill-640.s9"
  same_names "the save after the kills" "$kd" <(printf '%s\n' . .. kill.s9)
  echo "kill -9 of 62811cli.exe during a save of $(stat -c %s "$img/kill.s9") bytes (an unkilled save $took ms): $kill_rounds rounds, $killed killed, $journaled left a journal, $undone undone by the next open; no journal seen in $missed"
fi
rm -rf "$kd" "$img/kill.s9" "$img/kill-640.s9"

# --- FIFOs, devices and folders in place of images ---------------------------------------
odd="$work/odd"
mkdir -p "$odd/d.exe"
mkfifo "$odd/pipe.exe" "$odd/target.elf" "$odd/export.csv"
ln -s /dev/zero "$odd/zero.exe"
cp "$img/raw.elf" "$odd/src.elf"
snapshot "$odd/src.elf"
not_regular="The specified file is not a regular file."
# verb, image, -o target or -, the failing step, the file named
while read -r verb image target action named; do
  args=(-i "$odd/$image" -s "34=640")
  [ "$target" != - ] && args+=(-o "$odd/$target")
  run 10 "$verb" "${args[@]}"
  expect_refused "$verb -i $image$([ "$target" != - ] && echo " -o $target")" "$action" "$odd/$named" "$not_regular"
done <<'LIST'
show pipe.exe - opened pipe.exe
write pipe.exe - opened pipe.exe
show zero.exe - opened zero.exe
write zero.exe - opened zero.exe
show d.exe - opened d.exe
write d.exe - opened d.exe
write src.elf target.elf saved target.elf
write src.elf d.exe saved d.exe
LIST
for target in "$odd/d.exe" /dev/full; do
  run 10 export csv -o "$target"
  [ "$rc" = 3 ] && [ -s "$o.err" ] || fail "export csv -o $target: $(how "$rc"), wanted exit 3 and a message; $(said)"
done
# A FIFO nobody reads: Wine opens it for reading and writing, so the bytes
# go into the pipe and are lost with it; what counts here is that the
# program ends and the FIFO stays.
run 10 export csv -o "$odd/export.csv"
[ "$rc" = 124 ] && fail "export csv -o a FIFO nobody reads: hung"
[ "$rc" = 0 ] && echo "note: export csv -o a FIFO nobody reads: exit 0 under Wine (the bytes are lost in the pipe)"
[ -p "$odd/pipe.exe" ] && [ -p "$odd/target.elf" ] && [ -p "$odd/export.csv" ] && [ -d "$odd/d.exe" ] &&
  [ -z "$(ls -A "$odd/d.exe")" ] && [ -c /dev/full ] && [ "$(readlink "$odd/zero.exe")" = /dev/zero ] ||
  fail "FIFOs, devices or folder replaced or filled: $(ls -l "$odd" | tr '\n' ' ')"
unchanged "write into a FIFO or folder" "$odd/src.elf"

# --- two saves of one file at once: 62811cli.exe and the native 62811cli ------------------
# A (the Windows program) and B (the native one) save a fresh copy of the
# image, B started in the second half of A's running time, around the time
# A saves, so that now one, now the other takes the lock first. Both take
# the same lock, so both save, one after the other: the file is one of the
# serial results. With edits of different registers, every order gives the
# same file, which has both edits: no save is lost.
# edits_in FILE: the width and register 09h FILE holds, in words.
edits_in() {
  echo "width $("$native" get -i "$1" 34 2>&1), $("$native" show -i "$1" 2>&1 | grep -o 'REG\[09h\] = [0-9A-F]*h')"
}
# pair NAME ROUNDS IMAGE A_EDIT B_EDIT: the serial results are
# $img/NAME-ab.* (A then B) and $img/NAME-ba.* (B then A), made here one
# after the other.
pair() {
  local name="$1" pair_rounds="$2" image="$3" a_edit="$4" b_edit="$5" ext="${3##*.}"
  [ "$heavy" = 1 ] && pair_rounds=$((pair_rounds * 3))
  local file="$work/pair-$name/image.$ext" ab="$img/$name-ab.$ext" ba="$img/$name-ba.$ext"
  mkdir -p "$work/pair-$name"
  cp "$image" "$ab"; cp "$image" "$ba"
  # shellcheck disable=SC2086
  { run 20 write --no-derive -i "$ab" $a_edit && run_native 20 write --no-derive -i "$ab" $b_edit &&
    run_native 20 write --no-derive -i "$ba" $b_edit && run 20 write --no-derive -i "$ba" $a_edit; } ||
    { fail "setup: serial saves of $name: $(how "$rc"); $(said)"; return; }
  # A's running time, for B's start
  cp "$image" "$file"
  local start span; start=$(now_ms)
  # shellcheck disable=SC2086
  run 20 write --no-derive -i "$file" $a_edit
  span=$(($(now_ms) - start + 1))
  local bad=0 round a b delay problem
  for round in $(seq 1 $pair_rounds); do
    cp "$image" "$file"
    delay=$((span / 2 + RANDOM % (span / 2 + 1)))
    # shellcheck disable=SC2086
    ( { timeout 20 "${cli[@]}" write --no-derive -i "$file" $a_edit >"$file.a.out" 2>"$file.a.err"; } 2>/dev/null
      echo $? >"$file.a.rc" ) &
    a=$!
    # shellcheck disable=SC2086
    ( sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
      { timeout 20 "$native" write --no-derive -i "$file" $b_edit >"$file.b.out" 2>"$file.b.err"; } 2>/dev/null
      echo $? >"$file.b.rc" ) &
    b=$!
    wait "$a" "$b"   # not the lock cases, which run on meanwhile
    a=$(cat "$file.a.rc") b=$(cat "$file.b.rc")
    problem=""
    [ "$a" = 0 ] || problem+="A: $(how "$a") $(tr -d '\r' <"$file.a.err" | head -c 200); "
    [ "$b" = 0 ] || problem+="B: $(how "$b") $(head -c 200 "$file.b.err"); "
    cmp -s "$file" "$ab" || cmp -s "$file" "$ba" ||
      problem+="the file is neither serial result ($(stat -c %s "$file") bytes, $(edits_in "$file")); "
    if [ -n "$problem" ]; then
      bad=$((bad + 1))
      [ $bad -le 3 ] && fail "two saves of $name at once, round $round (B after $delay ms): $problem"
    fi
  done
  [ $bad -gt 3 ] && fail "two saves of $name at once: $bad of $pair_rounds rounds went wrong (first 3 shown)"
  rm -f "$file".*
  same_names "two saves of $name at once" "$work/pair-$name" <(printf '%s\n' . .. "image.$ext")
  echo "two saves of $name at once: $pair_rounds rounds, B started $((span / 2)) to $span ms after A"
}
if [ $have_native = 1 ]; then
  pair prc-width 30 "$img/plain.prc" "-s 34=320" "-s 34=640"
  cmp -s "$img/prc-width-ab.prc" "$img/prc-width-ba.prc" && fail "setup: the two serial results of prc-width are the same"
  # A save lost to the other shows only here: more rounds.
  pair prc-both 150 "$img/plain.prc" "-s 34=640" "-r 9=0x05"
  pair srec-both 50 "$img/copyable.s9" "-s 34=640" "-r 9=0x05"
  # Disjoint edits: one result, with both edits in it.
  for f in prc-both.prc srec-both.s9; do
    cmp -s "$img/${f%.*}-ab.${f##*.}" "$img/${f%.*}-ba.${f##*.}" ||
      fail "two saves with disjoint edits ($f): the serial results differ"
    run 20 get -i "$img/${f%.*}-ab.${f##*.}" 34
    [ "$rc" = 0 ] && [ "$(cat "$o.out")" = 640 ] || fail "two saves with disjoint edits ($f): width $(cat "$o.out")"
    run 20 show -i "$img/${f%.*}-ab.${f##*.}"
    grep -q '^  REG\[09h\] = 05h' "$o.out" || fail "two saves with disjoint edits ($f): register 09h is not 05h"
  done
fi

# --- names longer than 260 characters ---------------------------------------------------
# Windows' calls of the code page stop at 260 characters, the \\?\ prefix
# too: the program opens, saves (in place, after a journal for a new length),
# copies and exports long names as short ones.
long="$work/long"
for _ in 1 2 3 4 5 6; do long="$long/$(printf 'n%.0s' $(seq 1 50))"; done
mkdir -p "$long"
cp "$img/raw.elf" "$long/raw.elf"; cp "$img/plain.prc" "$long/plain.prc"
[ ${#long} -gt 300 ] || fail "setup: the long folder has only ${#long} characters"
run 20 write --no-derive -i "$long/raw.elf" -s 34=640
expect_saved "write into a ${#long}-character folder" "$long/raw.elf" &&
  same_bytes "write into a long folder" "$long/raw.elf" "$img/raw-640.elf"
run 20 write --no-derive -i "$long/plain.prc" -s 34=640
expect_saved "write of a PRC (a new length) in a long folder" "$long/plain.prc" &&
  same_bytes "write of a PRC in a long folder" "$long/plain.prc" "$img/plain-640.prc"
run 20 write --no-derive -i "$long/raw.elf" -s 34=480 -o "$long/copy.elf"
expect_saved "Save As into a long folder" "$long/copy.elf" &&
  same_bytes "Save As into a long folder" "$long/copy.elf" "$img/raw.elf"
run 20 export csv -o "$long/r.csv"
[ "$rc" = 0 ] && [ -s "$long/r.csv" ] || fail "export into a long folder: $(how "$rc"); $(said)"
# The same file named with the prefix, as Windows programs pass long names
# (Wine's drive Z: is the root; winepath itself stops at 260 characters).
prefixed="\\\\?\\Z:$(printf '%s' "$long/raw.elf" | tr / '\\\\')"
run 20 get -i "$prefixed" 34
[ "$rc" = 0 ] && [ "$(cat "$o.out")" = 640 ] || fail "get of a \\\\?\\ name: $(how "$rc"); $(said)"
same_names "saves in a long folder" "$long" <(printf '%s\n' . .. raw.elf plain.prc copy.elf r.csv)
# configure lists a long folder and expands a wildcard in it.
run 20 configure --no-derive -s 34=800 "$long/"
[ "$rc" = 0 ] && grep -qF "OK	$long/raw.elf" "$o.out" && grep -qF "Skipped	$long/r.csv" "$o.out" ||
  fail "configure of a long folder: $(how "$rc"); $(said)"
run 20 configure --no-derive -s 34=320 "$long/*.elf"
[ "$rc" = 0 ] && [ "$(grep -c '^OK' "$o.out")" = 2 ] && grep -qF "OK	$long/copy.elf" "$o.out" ||
  fail "configure of a wildcard in a long folder: $(how "$rc"); $(said)"

# --- the lock cases' results ------------------------------------------------------------
[ ${#lock_pids[@]} -gt 0 ] && wait "${lock_pids[@]}"
for name in "${lock_jobs[@]}"; do
  cat "$work/lock-$name.log"
  failures=$((failures + $(grep -c '^FAIL:' "$work/lock-$name.log")))
done

rm -rf "$img" "$work/snap"
[ $failures -eq 0 ] && echo "file faults under Wine: all cases passed"
exit $((failures > 0))
