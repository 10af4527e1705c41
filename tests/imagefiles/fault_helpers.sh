# Shell helpers of the file-fault tests, sourced by file_faults.sh and
# file_faults_wine.sh after they set $work and define fail(); full_disk
# records each tmpfs in the array mounts for their cleanup to unmount.

# snapshot FILE: its bytes, its modification time and the names in its
# folder, kept outside that folder; unchanged WHAT FILE compares with them.
mkdir -p "$work/snap"
snapshot() {
  local key; key="$(echo "$1" | tr / _)"
  cp "$1" "$work/snap/$key"
  stat -c '%Y %y' "$1" >"$work/snap/$key.time"
  ls -a "$(dirname "$1")" >"$work/snap/$key.names"
}
unchanged() {
  local what="$1" file="$2" key; key="$(echo "$2" | tr / _)"
  if [ ! -f "$file" ]; then
    fail "$what: $file is gone or no regular file"
  elif ! cmp -s "$work/snap/$key" "$file"; then
    fail "$what: $file changed: $(stat -c %s "$file") bytes, were $(stat -c %s "$work/snap/$key"); $(cmp "$work/snap/$key" "$file" 2>&1 | head -1)"
  elif [ "$(stat -c '%Y %y' "$file")" != "$(cat "$work/snap/$key.time")" ]; then
    fail "$what: $file has a new time $(stat -c %y "$file")"
  fi
  same_names "$what" "$(dirname "$file")" "$work/snap/$key.names"
}
# same_names WHAT FOLDER LIST: FOLDER holds just the names in LIST.
same_names() {
  local now was; now="$(ls -a "$2" | LC_ALL=C sort)"; was="$(LC_ALL=C sort "$3")"
  [ "$now" = "$was" ] ||
    fail "$1: in $2 $(diff <(echo "$was") <(echo "$now") | sed -n 's/^> / added /p; s/^< / gone /p' | tr -d '\n')"
}
# same_bytes WHAT FILE WANT: FILE holds exactly WANT's bytes.
same_bytes() {
  [ -f "$2" ] || { fail "$1: $2 is missing"; return 1; }
  cmp -s "$2" "$3" ||
    { fail "$1: $2 is $(stat -c %s "$2") bytes, wanted $(stat -c %s "$3"); $(cmp "$2" "$3" 2>&1 | head -1)"; return 1; }
}

# full_disk NAME: a 2 MiB tmpfs at $work/NAME (in disk); false after a
# SKIP line where it cannot be mounted. fill_disk fills it to the last page.
full_disk() {
  disk="$work/$1"
  mkdir -p "$disk"
  if ! mount -t tmpfs -o size=2m tmpfs "$disk" 2>"$work/mount.err"; then
    echo "SKIP: $1: no tmpfs can be mounted here ($(head -1 "$work/mount.err"))"
    return 1
  fi
  mounts+=("$disk")
}
fill_disk() {
  # Never more than the tmpfs could hold, and only on the tmpfs.
  mountpoint -q "$disk" || { fail "$disk is no mount point any more"; return 1; }
  dd if=/dev/zero of="$disk/fill" bs=4k count=1024 2>/dev/null
  sync
  [ "$(df --output=avail "$disk" | tail -1 | tr -d ' ')" = 0 ] || echo "note: $disk is not quite full"
}

# now_ms: the clock in milliseconds.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The full-disk cases both programs meet the same way: a raw image saved in
# place, a Save As and an export over an existing file refused. The caller
# has made $img (raw.elf, raw-640.elf, copyable.s9) and defines run,
# expect_saved, expect_refused, how and said; $err_file is where run puts
# standard error.
full_disk_common_cases() {
  # A raw image keeps its length: the record's bytes change in place.
  if full_disk full-raw; then
    cp "$img/raw.elf" "$disk/raw.elf"
    fill_disk
    ls -a "$disk" >"$work/snap/full-raw.names"
    run 20 write --no-derive -i "$disk/raw.elf" -s 34=640
    expect_saved "full disk, in-place write of raw.elf" "$disk/raw.elf" &&
      same_bytes "full disk, in-place write of raw.elf" "$disk/raw.elf" "$img/raw-640.elf"
    same_names "full disk, in-place write of raw.elf" "$disk" "$work/snap/full-raw.names"
  fi
  # Save As into the full disk: refused, no copy and no temporary left.
  if full_disk full-copy; then
    fill_disk
    ls -a "$disk" >"$work/snap/full-copy.names"
    run 20 write --no-derive -i "$img/copyable.s9" -s 34=640 -o "$disk/new.s9"
    expect_refused "full disk, Save As" saved "$disk/new.s9" ""
    same_names "full disk, Save As" "$disk" "$work/snap/full-copy.names"
  fi
  # An export over an existing file: refused, the file keeps its bytes.
  if full_disk full-export; then
    printf 'old bytes\n' >"$disk/old.csv"
    fill_disk
    snapshot "$disk/old.csv"
    run 20 export csv -o "$disk/old.csv"
    [ "$rc" = 3 ] && [ -s "$err_file" ] || fail "full disk, export csv over old.csv: $(how "$rc"), wanted exit 3 and a message; $(said)"
    unchanged "full disk, export csv over old.csv" "$disk/old.csv"
  fi
}
