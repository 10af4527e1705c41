#!/bin/bash
# Proves for real that a save of 62811cli happens whole or not at all and is
# on the disk before it says so: kill -9 during saves (a whole rewrite at the
# same length, a PRC that cannot be replaced, a few bytes in place), a power
# cut on a loop-mounted ext4, the order of writes and syncs under strace, the
# journals of saves stopped at each step (undone, set aside, read rolled back),
# look-alike names kept, two saves at once, exports under /dev.
# Usage: durable_saves.sh WORKDIR CLI [ARGS...]
#   (CLI may be an emulator followed by the program)
# QVD_FULL=1 makes each kill loop 300 rounds instead of 30.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"; shift
cli=("$@")
rm -rf "$work"; mkdir -p "$work"
work="$(cd "$work" && pwd -P)"
heavy="${QVD_FULL:-0}"
rounds=$((heavy == 1 ? 300 : 30))
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The cases work in /dev/shm (fast writes, reached by every user); root's
# runs keep their state in WORKDIR, never in a home folder.
shm="$(mktemp -d /dev/shm/62811-durable.XXXXXX)"
chmod 0755 "$shm"
export XDG_STATE_HOME="$work/state"
state="$XDG_STATE_HOME/62811cfg"
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null; done
  rm -rf "$shm"
}
trap cleanup EXIT
trap "exit 1" INT TERM

make() { python3 "$here/fault_images.py" "$@" || { echo "FAIL: cannot make image $*"; exit 1; }; }

# with WORDS...: the command line in cmd. Leading NAME=VALUE words go into
# the program's environment, home=DIR runs it with HOME=DIR and no
# XDG_STATE_HOME, nobody runs it as uid 65534; the rest are its arguments.
with() {
  local opts=() envs=() user=()
  while [ $# -gt 0 ]; do
    case "$1" in
      nobody) user=(setpriv --reuid=65534 --regid=65534 --clear-groups) ;;
      home=*) opts=(-u XDG_STATE_HOME); envs+=("HOME=${1#home=}") ;;
      [A-Z]*=*) envs+=("$1") ;;
      *) break ;;
    esac
    shift
  done
  cmd=(env "${opts[@]}" "${envs[@]}" "${user[@]}" "${cli[@]}" "$@")
}
# run SECONDS WORDS...: the program under timeout; the status in rc, standard
# output and error in $work/out and $work/err.
run() {
  local limit="$1"; shift
  with "$@"
  { timeout "$limit" "${cmd[@]}" >"$work/out" 2>"$work/err"; } 2>/dev/null
  rc=$?
}
how() { if [ "$1" = 124 ]; then echo "hung (killed by timeout)"; elif [ "$1" -gt 128 ]; then echo "signal $(($1 - 128)) (exit $1)"; else echo "exit $1"; fi; }
said() { echo "stdout '$(head -c 300 "$work/out")', stderr '$(head -c 300 "$work/err")'"; }

. "$here/fault_helpers.sh"

# What the program says, word for word.
saved_line() { echo "Configuration data saved in file \"$1\"."; }
undone_line() { echo "62811cli: $1: an interrupted save was undone"; }
aside_line() { echo "62811cli: $1: a journal that does not match the file was set aside as $2.stale"; }
memory_line() { echo "62811cli: $1: read as it was before an interrupted save; the file itself was left as it is"; }
tmp_re='^\.62811cfg-[0-9a-f]{16}\.tmp$'

# journals FOLDER...: the journals in them (set aside ones too), one a line.
journals() {
  local d
  for d in "$@"; do [ -d "$d" ] && ls -A "$d" | grep -E '^\.62811cfg-[0-9a-f]{32}\.journal(\.stale)?$' | sed "s|^|$d/|"; done
  return 0
}
# relink FROM FILE LINK OWNER: FILE a fresh copy of FROM owned by OWNER,
# with the second name LINK (- for none).
relink() {
  rm -f "$2"; cp "$1" "$2" && chown "$4" "$2"
  [ "$3" = - ] || ln -f "$2" "$3"
}
# serial FROM TO EDITS...: TO is FROM saved once with EDITS (the reference
# the cases compare with).
serial() {
  local from="$1" to="$2"; shift 2
  [ "$from" = "$to" ] || cp "$from" "$to"
  run 60 write --no-derive -i "$to" "$@"
  [ "$rc" = 0 ] || fail "setup: serial save of $to: $(how "$rc"); $(said)"
}

# --- the images and their results --------------------------------------------------
# The record is 480 pixels wide; the saves set 640. lower.s9 (lower-case
# digits) is rewritten whole in upper case at its length; in canon.s9 a few
# digits in one page change. The PRCs' rewrites are shorter; big.prc and
# mid.prc hold 30 MB and 5 MB behind DATA that each rewrite moves.
img="$shm/images"
mkdir -p "$img"
make srec "$img/lower.s9" 7000000 3500000 480 1 1
make srec "$img/lower-640.s9" 7000000 3500000 640 1
make srec "$img/canon.s9" 3500000 1600000 480 1
make srec "$img/canon-640.s9" 3500000 1600000 640 1
make raw "$img/raw.elf" 100000 5000
make raw "$img/raw-640.elf" 100000 5000 640
make prc "$img/plain.prc"
make prc "$img/other.prc" 0 1000
make prc "$img/big.prc" 0 30000000
make prc "$img/mid.prc" 0 5000000
serial "$img/plain.prc" "$img/plain-640.prc" -s 34=640
serial "$img/big.prc" "$img/big-640.prc" -s 34=640
serial "$img/lower.s9" "$work/probe.s9" -s 34=640
cmp -s "$work/probe.s9" "$img/lower-640.s9" && [ "$(stat -c %s "$img/lower.s9")" = "$(stat -c %s "$img/lower-640.s9")" ] ||
  fail "setup: the lower-case S-record file should be rewritten in upper case at its length"
read -r first last <<<"$(cmp -l "$img/canon.s9" "$img/canon-640.s9" | awk 'NR == 1 { a = $1 } END { print a - 1, $1 - 1 }')"
[ $((first / 4096)) = $((last / 4096)) ] || fail "setup: the change of canon.s9 spans pages ($first to $last)"
[ "$(stat -c %s "$img/big.prc")" != "$(stat -c %s "$img/big-640.prc")" ] || fail "setup: the PRC rewrite should change its length"
rm -f "$work/probe.s9"

# Uid 65534 needs folders of its own and must be able to run the program.
nstate="$shm/nobody-state" nhome="$shm/nobody-home"
mkdir -p "$nstate" "$nhome"
chown 65534:65534 "$nstate" "$nhome"
run 10 nobody --version
nobody_ok=$([ "$rc" = 0 ] && echo 1 || echo 0)
[ "$nobody_ok" = 1 ] || echo "SKIP: uid 65534 cannot run the program ($(how "$rc"); $(said)): the cases of another user"

# --- a journaled save stopped at each step -----------------------------------------
# stop WHAT STEP FILE FOLDER OTHER WORDS...: a save of FILE (34=640, run as
# WORDS say) stopped by QVD_SAVE_STOP_AT=STEP; true when it ended so (exit
# 137), one journal ($journal) in FOLDER, none in OTHER, FILE $old, torn or $new.
stop() {
  local what="$1 stopped at '$2'" step="$2" file="$3" folder="$4" other="$5"; shift 5
  run 60 "$@" QVD_SAVE_STOP_AT="$step" write --no-derive -i "$file" -s 34=640
  [ "$rc" = 137 ] || { fail "$what: $(how "$rc"), wanted the save stopped (exit 137); $(said)"; return 1; }
  journal="$(journals "$folder")"
  [ "$(echo "$journal" | grep -c .)" = 1 ] && [ "${journal%.stale}" = "$journal" ] && [ -z "$(journals "$other")" ] ||
    { fail "$what: wanted one journal in $folder, found '$(journals "$folder" "$other" | tr '\n' ' ')'; beside the file: $(ls -A "$(dirname "$file")" | tr '\n' ' ')"; return 1; }
  case "$step" in
    journal) cmp -s "$file" "$old" || { fail "$what: the file changed before its journal was complete"; return 1; } ;;
    image) ! cmp -s "$file" "$old" && ! cmp -s "$file" "$new" || { fail "$what: the file is not torn"; return 1; } ;;
    written) cmp -s "$file" "$new" || { fail "$what: the file is not the saved one"; return 1; } ;;
  esac
}
# after_open WHAT FILE LINK ERR: the open just run said ERR alone on standard
# error, and left no journal; FILE and LINK are still one file.
after_open() {
  [ "$(cat "$work/err")" = "$4" ] || fail "$1: stderr '$(cat "$work/err")', wanted '$4'"
  [ -z "$(journals "$(dirname "$2")" "${@:5}")" ] || fail "$1: journals left: $(journals "$(dirname "$2")" "${@:5}" | tr '\n' ' ')"
  [ "$3" = - ] || [ "$(stat -c %i:%h "$2")" = "$(stat -c %i:%h "$3")" ] || fail "$1: the two names are two files now"
}

# A second name: the file cannot be replaced; its journal lies beside it.
# Stopped before the image was touched, in the middle and after the last
# byte: the next open undoes the first two and keeps the third.
links="$shm/links"
mkdir -p "$links"
old="$img/big.prc" new="$img/big-640.prc"
while read -r step undone value result; do
  what="hard-linked PRC"
  relink "$old" "$links/a.prc" "$links/b.prc" 0:0
  stop "$what" "$step" "$links/a.prc" "$links" "$state" || continue
  run 30 get -i "$links/a.prc" 34
  [ "$rc" = 0 ] && [ "$(cat "$work/out")" = "$value" ] || fail "$what stopped at '$step', then get: $(how "$rc"), wanted $value; $(said)"
  after_open "$what stopped at '$step', then get" "$links/a.prc" "$links/b.prc" \
    "$([ "$undone" = yes ] && undone_line "$links/a.prc")" "$state"
  same_bytes "$what stopped at '$step', then get" "$links/a.prc" "$img/$result"
done <<'LIST'
journal yes 480 big.prc
image yes 480 big.prc
written no 640 big-640.prc
LIST

# A folder that takes no new file (root's, 0755) and a PRC of uid 65534's,
# saved by 65534: the journal goes to the state folder, XDG_STATE_HOME's or
# the one in HOME, and the next open of any verb finds it there.
locked="$shm/locked"
mkdir -p "$locked"
if [ "$nobody_ok" = 1 ]; then
  while read -r step env folder verb; do
    what="PRC in a folder 65534 cannot write ($env)"
    relink "$old" "$locked/a.prc" - 65534:65534
    stop "$what" "$step" "$locked/a.prc" "$folder" "$locked" nobody "$env" || continue
    if [ "$verb" = get ]; then run 30 nobody "$env" get -i "$locked/a.prc" 34; else run 30 nobody "$env" show -i "$locked/a.prc"; fi
    [ "$rc" = 0 ] && [ -s "$work/out" ] || fail "$what, then $verb: $(how "$rc"); $(said)"
    after_open "$what, then $verb" "$locked/a.prc" - "$(undone_line "$locked/a.prc")" "$folder"
    same_bytes "$what, then $verb" "$locked/a.prc" "$old"
  done <<LIST
journal XDG_STATE_HOME=$nstate $nstate/62811cfg get
image home=$nhome $nhome/.local/state/62811cfg show
LIST
fi

# A journal that no longer fits the file is set aside, never applied: the
# file rebuilt in place since (other bytes at another size, one byte more)
# or the journal itself cut short. A file rebuilt as a new file (another
# identity) is not the journal's: it is read as it is and the journal is
# left where it is.
stale="$shm/stale"
mkdir -p "$stale"
old="$img/plain.prc" new="$img/plain-640.prc"
f="$stale/a.prc"
while read -r step change value; do
  what="journal of a PRC, then $change"
  relink "$old" "$f" "$stale/b.prc" 0:0
  stop "$what" "$step" "$f" "$stale" "$state" || continue
  case "$change" in
    other-size) cat "$img/other.prc" >"$f" ;;
    one-more-byte) printf x >>"$f" ;;
    other-file) cp "$old" "$f.new" && mv "$f.new" "$f" ;;
    short-journal) truncate -s -5 "$journal" ;;
  esac
  cp "$f" "$work/before"
  run 30 get -i "$f" 34
  [ "$value" = - ] || { [ "$rc" = 0 ] && [ "$(cat "$work/out")" = "$value" ]; } || fail "$what, then get: $(how "$rc"), wanted $value; $(said)"
  [ "$rc" -le 3 ] || fail "$what, then get: $(how "$rc")"
  if [ "$change" = other-file ]; then
    [ -s "$work/err" ] && fail "$what, then get: stderr '$(cat "$work/err")'"
    [ -f "$journal" ] || fail "$what: the journal of the replaced file is gone: $(journals "$stale" | tr '\n' ' ')"
    same_bytes "$what, then get" "$f" "$work/before"
    rm -f "$stale"/.62811cfg-*
    continue
  fi
  # (a torn file then fails to open, and says so after that line)
  [ "$(if [ "$value" = - ]; then head -1 "$work/err"; else cat "$work/err"; fi)" = "$(aside_line "$f" "$journal")" ] ||
    fail "$what, then get: stderr '$(cat "$work/err")'"
  [ ! -e "$journal" ] && [ -f "$journal.stale" ] || fail "$what: wanted $journal set aside, found: $(journals "$stale" | tr '\n' ' ')"
  same_bytes "$what, then get" "$f" "$work/before"
  rm -f "$stale"/.62811cfg-*
done <<'LIST'
journal other-size 480
journal one-more-byte 480
journal other-file 480
image short-journal -
LIST

# A file that must not be written (root's, read by 65534; a dry run) is read
# as it was before the save; file and journal stay as they are.
ro="$shm/readonly"
mkdir -p "$ro"
relink "$old" "$ro/a.prc" "$ro/b.prc" 0:0
chmod 0644 "$ro/a.prc"
if [ "$nobody_ok" = 1 ] && stop "PRC of root's" image "$ro/a.prc" "$ro" "$state"; then
  cp "$ro/a.prc" "$work/torn.prc"; cp "$journal" "$work/journal"
  for who in nobody root; do
    if [ $who = nobody ]; then
      run 30 nobody XDG_STATE_HOME="$nstate" get -i "$ro/a.prc" 34
      [ "$rc" = 0 ] && [ "$(cat "$work/out")" = 480 ] && [ "$(cat "$work/err")" = "$(memory_line "$ro/a.prc")" ] ||
        fail "get of a torn read-only PRC as 65534: $(how "$rc"), wanted 480 and the roll-back in memory; $(said)"
    else
      run 30 write --dry-run --no-derive -i "$ro/a.prc" -s 34=640
      [ "$rc" = 0 ] && grep -qxF "$(memory_line "$ro/a.prc")" "$work/err" ||
        fail "write --dry-run of a torn PRC: $(how "$rc"), wanted the roll-back in memory; $(said)"
    fi
    same_bytes "the torn PRC read by $who" "$ro/a.prc" "$work/torn.prc"
    same_bytes "the journal after a read by $who" "$journal" "$work/journal"
    [ "$(journals "$ro" "$nstate/62811cfg")" = "$journal" ] || fail "the journal after a read by $who: $(journals "$ro" "$nstate/62811cfg" | tr '\n' ' ')"
  done
fi

# --- kill -9 at random moments -----------------------------------------------------
# kill_loop WHAT FILE OLD NEW LINK OWNER STATE WHO SAVE...: rounds of FILE
# made OLD again (LINK its second name or -, OWNER its owner), the save (run
# as the words WHO say) killed after a random fraction of 1.2 times what an
# unkilled one takes, then one get of FILE. The file is then OLD or NEW as
# the get says; a journal the kill left is undone (the file old), set aside
# (incomplete, the file old) or dropped (the file new) and gone; only our
# temporaries lie beside the file; and the save, run again, gives NEW and
# leaves nothing beside it.
kill_loop() {
  local what="$1" file="$2" old="$3" new="$4" link="$5" owner="$6" st="$7" dir who save
  local killed=0 olds=0 news=0 undone=0 aside=0 torn=0 bad=0 round delay status again left err now took start problem
  read -ra who <<<"$8"; shift 8
  dir="$(dirname "$file")"
  relink "$old" "$file" "$link" "$owner"
  ls -a "$dir" >"$work/kill.names"
  with "${who[@]}" "$@"; save=("${cmd[@]}")
  took=999999
  for round in 1 2 3; do   # the shortest of three, the first reads a cold file
    relink "$old" "$file" "$link" "$owner"
    start=$(now_ms)
    { timeout 120 "${save[@]}" >/dev/null 2>"$work/err"; } 2>/dev/null
    status=$? start=$(($(now_ms) - start))
    [ "$status" = 0 ] && cmp -s "$file" "$new" || { fail "kill -9, $what: the unkilled save: $(how "$status"); $(head -c 300 "$work/err")"; return; }
    [ "$start" -lt "$took" ] && took=$start
  done
  for round in $(seq 1 "$rounds"); do
    relink "$old" "$file" "$link" "$owner"
    delay=$((1 + RANDOM % (took * 12 / 10 + 1)))
    { timeout -s KILL "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))" "${save[@]}" >/dev/null 2>&1; } 2>/dev/null
    status=$?
    [ "$status" = 137 ] && killed=$((killed + 1))
    left="$(journals "$dir" "$st")"
    run 30 "${who[@]}" get -i "$file" 34
    err="$(cat "$work/err")" problem=""
    [ "$status" = 0 ] || [ "$status" = 137 ] || problem+="the save: $(how "$status"); "
    if cmp -s "$file" "$old"; then now=old olds=$((olds + 1))
    elif cmp -s "$file" "$new"; then now=new news=$((news + 1))
    else now=torn torn=$((torn + 1)); problem+="neither old nor new: $(stat -c %s "$file") bytes, $(cmp "$file" "$old" 2>&1 | head -1); "
    fi
    [ "$rc" = 0 ] && { [ $now = torn ] || [ "$(cat "$work/out")" = "$([ $now = old ] && echo 480 || echo 640)" ]; } ||
      problem+="get: $(how "$rc") '$(head -c 100 "$work/out")'; "
    if [ -z "$err" ]; then
      [ -z "$left" ] || [ $now = new ] || problem+="a journal was left, the get said nothing, the file is $now; "
    elif [ "$err" = "$(undone_line "$file")" ]; then
      undone=$((undone + 1))
      [ -n "$left" ] && [ $now = old ] || problem+="undone with the file $now and journals '$left'; "
    elif [ -n "$left" ] && [ "$err" = "$(aside_line "$file" "$left")" ]; then
      aside=$((aside + 1))
      [ $now = old ] || problem+="set aside with the file $now; "
      rm -f "$left.stale"
    else
      problem+="the get said '$err'; "
    fi
    [ -z "$(journals "$dir" "$st")" ] || problem+="journals after the get: $(journals "$dir" "$st" | tr '\n' ' '); "
    [ "$link" = - ] || [ "$(stat -c %i "$file")" = "$(stat -c %i "$link")" ] || problem+="the two names are two files now; "
    problem+="$(ls -A "$dir" | grep -vxF -f "$work/kill.names" | grep -vE "$tmp_re" | sed 's/^/left beside it: /; s/$/; /' | tr -d '\n')"
    { timeout 120 "${save[@]}" >/dev/null 2>"$work/err"; } 2>/dev/null
    again=$?
    [ "$again" = 0 ] && cmp -s "$file" "$new" || problem+="the save after it: $(how "$again"), $(head -c 200 "$work/err"); "
    [ "$(ls -a "$dir")" = "$(cat "$work/kill.names")" ] || problem+="after the save after it: $(ls -A "$dir" | tr '\n' ' '); "
    if [ -n "$problem" ]; then
      bad=$((bad + 1))
      [ $bad -le 3 ] && fail "kill -9, $what, round $round after $delay ms ($(how "$status")): $problem"
    fi
  done
  echo "kill -9, $what: a save takes $took ms; $rounds rounds, $killed killed; old $olds, new $news, rolled back $undone, set aside $aside, torn $torn"
  [ $bad -gt 3 ] && fail "kill -9, $what: $bad of $rounds rounds went wrong (first 3 shown)"
  [ -z "$(journals "$st")" ] || fail "kill -9, $what: journals in the state folder: $(journals "$st" | tr '\n' ' ')"
}

kills="$shm/kill"
mkdir -p "$kills/lower" "$kills/links" "$kills/canon"
kill_loop "lower-case S-record rewritten at its length" "$kills/lower/a.s9" "$img/lower.s9" "$img/lower-640.s9" \
  - 0:0 "$state" "" write --no-derive -i "$kills/lower/a.s9" -s 34=640
kill_loop "PRC with a second name, new length" "$kills/links/a.prc" "$img/big.prc" "$img/big-640.prc" \
  "$kills/links/b.prc" 0:0 "$state" "" write --no-derive -i "$kills/links/a.prc" -s 34=640
[ "$nobody_ok" = 1 ] &&
  kill_loop "PRC in a folder 65534 cannot write, new length" "$locked/a.prc" "$img/big.prc" "$img/big-640.prc" \
    - 65534:65534 "$nstate/62811cfg" "nobody XDG_STATE_HOME=$nstate" write --no-derive -i "$locked/a.prc" -s 34=640
kill_loop "S-record with a few digits changed in place" "$kills/canon/a.s9" "$img/canon.s9" "$img/canon-640.s9" \
  - 0:0 "$state" "" write --no-derive -i "$kills/canon/a.s9" -s 34=640
rm -rf "$kills"

# --- names that only look like our temporaries ------------------------------------
# A save that makes a new file clears the temporaries killed saves left
# (exactly .62811cfg-, 16 lower-case hex digits, .tmp) and nothing else.
names="$work/names"
lookalikes=(.62811cfg-notes .62811cfg-0123.tmp .62811cfg-AbCdEf .62811cfg-abcdef .62811cfg-0123456789ABCDEF.tmp
            .62811cfg-0123456789abcde.tmp .62811cfg-0123456789abcdef0.tmp .62811cfg-0123456789abcdef.tmp.bak
            .62811cfg-0123456789abcdefXtmp)
for verb in write export; do
  rm -rf "$names"; mkdir -p "$names"
  cp "$img/plain.prc" "$names/p.prc"
  for n in "${lookalikes[@]}"; do echo mine >"$names/$n"; done
  printf '%s\n' . .. p.prc "${lookalikes[@]}" >"$work/names.want"
  touch "$names/.62811cfg-00112233445566ff.tmp"
  if [ $verb = write ]; then
    run 20 write --no-derive -i "$names/p.prc" -s 34=640
  else
    run 20 export csv -o "$names/r.csv"
    echo r.csv >>"$work/names.want"
  fi
  [ "$rc" = 0 ] || fail "$verb beside look-alike names: $(how "$rc"); $(said)"
  same_names "$verb beside look-alike names" "$names" "$work/names.want"
done

# --- two length-changing saves at once ---------------------------------------------
# Four processes save one PRC 50 times each, two the width, two register
# 04h. Each waits for the others' locks: none fails; the file ends as the
# last width and the last register value (each writer's last) make it.
pair="$shm/pair"
mkdir -p "$pair"
serial "$img/mid.prc" "$img/mid-b-a.prc" -r 4=0x56 && serial "$img/mid-b-a.prc" "$img/mid-b-a.prc" -s 34=640
serial "$img/mid.prc" "$img/mid-a-b.prc" -s 34=640 && serial "$img/mid-a-b.prc" "$img/mid-a-b.prc" -r 4=0x56
cp "$img/mid.prc" "$pair/p.prc"
writer() {
  local i edit
  for i in $(seq 1 50); do
    if [ $((i % 2)) = 1 ]; then edit=$2; else edit=$3; fi
    # shellcheck disable=SC2086
    { timeout 60 "${cli[@]}" write --no-derive -i "$pair/p.prc" $edit >/dev/null 2>"$pair/$1.$i.err"; } 2>/dev/null
    echo "$1.$i $?" >>"$pair/rc"
  done
}
writer a "-s 34=320" "-s 34=640" & pa=$!
writer b "-r 4=0x55" "-r 4=0x56" & pb=$!
writer c "-s 34=320" "-s 34=640" & pc=$!
writer d "-r 4=0x55" "-r 4=0x56" & pd=$!
wait $pa $pb $pc $pd
failed="$(awk '$2 != 0 { print $1 }' "$pair/rc")"
opened="$(for w in $failed; do grep -q "could not be saved because" "$pair/$w.err" && ! grep -q opened "$pair/$w.err" || echo "$w"; done)"
echo "two saves at once: $(grep -c . "$pair/rc") saves, $(echo "$failed" | grep -c .) failed, $(echo "$opened" | grep -c .) of them not saying 'could not be saved because'"
[ -z "$failed" ] || fail "two length-changing saves at once: $(echo "$failed" | grep -c .) saves failed; the first, ${failed%%$'\n'*}: '$(tr '\n' ' ' <"$pair/${failed%%$'\n'*}.err" | head -c 200)'"
[ -z "$opened" ] || fail "two length-changing saves at once: $(echo "$opened" | grep -c .) failures said 'opened' or not 'could not be saved because'"
cmp -s "$pair/p.prc" "$img/mid-a-b.prc" || cmp -s "$pair/p.prc" "$img/mid-b-a.prc" ||
  fail "two length-changing saves at once: the file is neither serial result ($(stat -c %s "$pair/p.prc") bytes)"
rm -rf "$pair"

# --- a power cut --------------------------------------------------------------------
# An ext4 on a loop device; the moment a save says it is done its disk is
# copied (before any sync) and the copy mounted: what a power cut keeps. The
# copy is mounted read-write, which a journal replay needs on a loop device.
power="$shm/power"
mkdir -p "$power/m"
if ! command -v mkfs.ext4 >/dev/null || ! truncate -s 64M "$power/disk.img" ||
   ! timeout 60 mkfs.ext4 -q -F "$power/disk.img" >"$work/mount.err" 2>&1 ||
   ! timeout 60 mount -o loop "$power/disk.img" "$power/m" 2>>"$work/mount.err"; then
  echo "SKIP: power cut: no ext4 on a loop device here ($(head -1 "$work/mount.err"))"
else
  mounts+=("$power/m")
  while read -r name image result link; do
    what="power cut after the save of $name reported success"
    cp "$img/$image" "$power/m/$name"; [ "$link" = - ] || ln -f "$power/m/$name" "$power/m/$link"
    sync
    { timeout 30 "${cli[@]}" write --no-derive -i "$power/m/$name" -s 34=640 2>"$work/err" |
        { IFS= read -r line; timeout 30 cp --sparse=always "$power/disk.img" "$power/copy.img"
          printf '%s\n' "$line" >"$work/out"; cat >/dev/null; }
      rc=${PIPESTATUS[0]}; } 2>/dev/null
    [ "$rc" = 0 ] && [ "$(cat "$work/out")" = "$(saved_line "$power/m/$name")" ] || { fail "$what: $(how "$rc"); $(said)"; continue; }
    mkdir -p "$power/c-$name"
    if ! timeout 60 mount -o loop "$power/copy.img" "$power/c-$name" 2>"$work/mount.err"; then
      fail "$what: the copy of the disk does not mount: $(head -1 "$work/mount.err")"; continue
    fi
    mounts+=("$power/c-$name")
    if cmp -s "$power/c-$name/$name" "$img/$image"; then fail "$what: the file came back old"
    else same_bytes "$what" "$power/c-$name/$name" "$img/$result"; fi
    [ "$link" = - ] || [ "$(stat -c %i "$power/c-$name/$name")" = "$(stat -c %i "$power/c-$name/$link")" ] || fail "$what: the two names are two files"
    [ -z "$(journals "$power/c-$name")" ] || fail "$what: a journal came back: $(journals "$power/c-$name" | tr '\n' ' ')"
    umount "$power/c-$name"; rm -f "$power/copy.img"
  done <<'LIST'
raw.elf raw.elf raw-640.elf -
p.prc plain.prc plain-640.prc -
h.prc plain.prc plain-640.prc h2.prc
LIST
  umount "$power/m"
fi
mountpoint -q "$power/m" || rm -rf "$power"

# --- the order of writes, names and syncs -------------------------------------------
# trace LOG WORDS...: the program under strace; its file calls into LOG (fds
# shown with their paths). at LOG FROM RE: the first line after FROM that
# matches RE, 0 for none.
trace() {
  local log="$1"; shift
  with "$@"
  { timeout 60 strace -f -y -s 300 -o "$log" \
      -e trace=pwrite64,write,writev,rename,renameat,renameat2,link,linkat,unlink,unlinkat,fsync,fdatasync,syncfs \
      "${cmd[@]}" >"$work/out" 2>"$work/err"; } 2>/dev/null
  rc=$?
}
at() { local n; n="$(grep -nE -- "$3" "$1" | awk -F: -v from="$2" '$1 > from { print $1; exit }')"; echo "${n:-0}"; }
calls() { grep -E 'pwrite|sync|rename|link|write(v)?\(1<' "$1" | cut -c1-110 | head -8 | tr '\n' '|'; }
synced='(fsync|fdatasync)\([0-9]+<'
ok_re() { echo "writev?\\(1<.*Configuration data saved in file \\\\\"$1\\\\\""; }
if ! command -v strace >/dev/null; then
  echo "SKIP: no strace here: the order of writes and syncs"
else
  tr="$work/trace"
  mkdir -p "$tr"
  # An in-place save: the bytes, then their sync, then the success line.
  cp "$img/raw.elf" "$tr/raw.elf"
  trace "$work/a.log" write --no-derive -i "$tr/raw.elf" -s 34=640
  p=$(at "$work/a.log" 0 "pwrite64\([0-9]+<$tr/raw\.elf>") s=$(at "$work/a.log" 0 "$synced$tr/raw\.elf>\)")
  o=$(at "$work/a.log" 0 "$(ok_re "$tr/raw.elf")")
  [ "$rc" = 0 ] && [ "$p" -gt 0 ] && [ "$s" -gt "$p" ] && [ "$o" -gt "$s" ] ||
    fail "strace, in-place save: write at line $p, its sync at $s, success at $o ($(how "$rc")): $(calls "$work/a.log")"
  # New files: synced before they take their name, the folder synced after.
  cp "$img/plain.prc" "$tr/p.prc"
  while read -r name words; do
    # shellcheck disable=SC2086
    trace "$work/b.log" $words
    s=$(at "$work/b.log" 0 "$synced$tr/[^>]*>")
    n=$(at "$work/b.log" "$s" " (rename|renameat|renameat2|link|linkat)\(.*\"([^\"]*/)?${name//./\\.}\"[^\"]*$")
    d=$(at "$work/b.log" "$n" "$synced$tr>\)")
    o=$(at "$work/b.log" 0 "$(ok_re "$tr/p.prc")"); [ "$name" = p.prc ] || o=-   # only write says it saved
    [ "$rc" = 0 ] && [ "$s" -gt 0 ] && [ "$n" -gt "$s" ] && [ "$d" -gt "$n" ] && { [ "$o" = - ] || [ "$o" -gt "$d" ]; } ||
      fail "strace, $words: file synced at line $s, named at $n, folder synced at $d, success at $o ($(how "$rc")): $(calls "$work/b.log")"
  done <<LIST
p.prc write --no-derive -i $tr/p.prc -s 34=640
r.csv export csv -o $tr/r.csv
c.txt save-config -i $tr/p.prc -o $tr/c.txt
LIST
  # --no-sync: no sync; configure --no-sync: one syncfs per file system.
  cp "$img/plain.prc" "$tr/q.prc"
  trace "$work/c.log" write --no-sync --no-derive -i "$tr/q.prc" -s 34=640
  [ "$rc" = 0 ] && [ "$(cat "$work/out")" = "$(saved_line "$tr/q.prc")" ] || fail "write --no-sync: $(how "$rc"); $(said)"
  [ "$(grep -cE '(fsync|fdatasync)\(' "$work/c.log")" = 0 ] || fail "write --no-sync synced: $(calls "$work/c.log")"
  mkdir -p "$tr/conf" "$shm/conf"
  for f in "$tr/conf/x.elf" "$tr/conf/y.elf" "$shm/conf/z.elf"; do cp "$img/raw.elf" "$f"; done
  # (configure writes the source's record: raw-640's into copies of raw.elf)
  trace "$work/e.log" configure --no-sync -i "$img/raw-640.elf" "$tr/conf/x.elf" "$tr/conf/y.elf" "$shm/conf/z.elf"
  systems=$(stat -c %d "$tr/conf" "$shm/conf" | sort -u | grep -c .)
  p=$(grep -nE 'pwrite64\(' "$work/e.log" | tail -1 | cut -d: -f1) s=$(at "$work/e.log" 0 'syncfs\(')
  l=$(grep -nE 'syncfs\(' "$work/e.log" | tail -1 | cut -d: -f1) o=$(grep -nE 'writev?\(1<' "$work/e.log" | tail -1 | cut -d: -f1)
  [ "$rc" = 0 ] && [ "$(grep -cE 'syncfs\(' "$work/e.log")" = "$systems" ] && [ "$(grep -cE '(fsync|fdatasync)\(' "$work/e.log")" = 0 ] &&
    [ "${p:-0}" -gt 0 ] && [ "$s" -gt "${p:-0}" ] && [ "${o:-0}" -gt "${l:-0}" ] ||
    fail "strace, configure --no-sync over $systems file systems: last write at line ${p:-0}, syncfs at $s to ${l:-0}, summary at ${o:-0} ($(how "$rc")): $(grep -cE 'syncfs\(' "$work/e.log") syncfs, $(grep -cE '(fsync|fdatasync)\(' "$work/e.log") fsync/fdatasync"
  [ "$rc" != 0 ] || for f in "$tr/conf/x.elf" "$tr/conf/y.elf" "$shm/conf/z.elf"; do same_bytes "configure --no-sync" "$f" "$img/raw-640.elf"; done
fi

# --- exports into a folder under /dev -----------------------------------------------
# /dev/shm is a folder like any other: a new file is made there and an old
# one replaced by a new file; devices, standard output and FIFOs with a
# reader are written as they are.
exp="$shm/export"
mkdir -p "$exp"
run 20 export csv -o "$work/ref.csv"
[ "$rc" = 0 ] || fail "export csv -o $work/ref.csv: $(how "$rc"); $(said)"
run 20 export csv -o "$exp/new.csv"
if [ "$rc" = 0 ]; then same_bytes "export csv -o $exp/new.csv" "$exp/new.csv" "$work/ref.csv"
else fail "export csv -o $exp/new.csv: $(how "$rc"); $(said)"; fi
head -c 20000 /dev/zero | tr '\0' x >"$exp/old.csv"
inode=$(stat -c %i "$exp/old.csv")
run 20 export csv -o "$exp/old.csv"
[ "$rc" = 0 ] || fail "export csv over $exp/old.csv: $(how "$rc"); $(said)"
same_bytes "export csv over $exp/old.csv" "$exp/old.csv" "$work/ref.csv"
[ "$(stat -c %i "$exp/old.csv")" != "$inode" ] || fail "export csv over $exp/old.csv: written into the old file, not replaced"
run 20 export csv -o /dev/null
[ "$rc" = 0 ] && [ -c /dev/null ] || fail "export csv -o /dev/null: $(how "$rc"); $(said)"
link="$(readlink /dev/stdout)"
: >"$exp/stdout.csv"; inode=$(stat -c %i "$exp/stdout.csv")
{ timeout 20 "${cli[@]}" export csv -o /dev/stdout >"$exp/stdout.csv"
  timeout 20 "${cli[@]}" export csv -o /dev/stdout | cat >"$exp/piped.csv"; } 2>/dev/null
if [ -n "$link" ] && [ "$(readlink /dev/stdout)" != "$link" ]; then   # put back what a wrong save replaced
  fail "export csv -o /dev/stdout replaced /dev/stdout itself"; rm -f /dev/stdout; ln -s "$link" /dev/stdout
fi
[ "$(stat -c %i "$exp/stdout.csv")" = "$inode" ] || fail "export csv -o /dev/stdout into a file: replaced the file"
same_bytes "export csv -o /dev/stdout into a file" "$exp/stdout.csv" "$work/ref.csv"
same_bytes "export csv -o /dev/stdout into a pipe" "$exp/piped.csv" "$work/ref.csv"
# The reader: this shell, on a descriptor open for reading and writing (no
# wait for a peer; the export fits the pipe's buffer).
mkfifo "$exp/fifo.csv"
exec 7<>"$exp/fifo.csv"
run 20 export csv -o "$exp/fifo.csv"
if [ "$rc" = 0 ] && [ -p "$exp/fifo.csv" ]; then
  timeout 10 head -c "$(stat -c %s "$work/ref.csv")" <&7 >"$exp/read.csv"
  same_bytes "export csv -o a FIFO with a reader" "$exp/read.csv" "$work/ref.csv"
else
  fail "export csv -o a FIFO with a reader: $(how "$rc"), $(stat -c %F "$exp/fifo.csv"); $(said)"
fi
exec 7<&-
extra="$(ls -A "$exp" | grep -vxE '(new|old|stdout|piped|fifo|read)\.csv' | tr '\n' ' ')"
[ -z "$extra" ] || fail "exports into $exp left $extra"

rm -rf "$work/snap"
[ $failures -eq 0 ] && echo "durable saves: all cases passed"
exit $((failures > 0))
