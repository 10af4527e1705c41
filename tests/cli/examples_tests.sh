#!/bin/bash
# Every example of the README's 62811cli section and of the manual page's
# EXAMPLES, run as written and in order, each set in a fresh folder (a git
# work tree) where the images the examples name are made first from the
# fixtures; each 62811cli line must end with status 0.
# Usage: examples_tests.sh WORKDIR README MANUAL_SOURCE CLI [EMULATOR...]
# (CLI may be an emulator followed by the program: wine-run.sh 62811cli.exe)
set -u
work="$1" readme="$2" page="$3"; shift 3
cli=("$@")
fixtures="$(cd "$(dirname "$0")/../imagefiles/fixtures" && pwd)"
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The command lines of the examples, one per line (continued lines joined):
# README: the code lines of the "## 62811cli" section that run 62811cli,
# mkdir or git (not the synopses, which hold [ or ...); the manual: the
# lines between .EX and .EE of EXAMPLES, its escapes undone.
examples() {
  python3 - "$1" "$2" <<'PYTHON'
import re, sys
kind, path = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read().split("\n")
lines = []
if kind == "readme":
    on = False
    for line in text:
        if line.startswith("## "):
            on = line == "## 62811cli"
        elif on and line.startswith("    "):
            lines.append(line[4:])
else:
    on = inside = False
    for line in text:
        if line.startswith(".SH "):
            on = line == ".SH EXAMPLES"
        elif on and line == ".EX":
            inside = True
        elif on and line == ".EE":
            inside = False
        elif inside:
            lines.append(line.replace("\\-", "-").replace("\\e", "\\"))
joined, current = [], ""
for line in lines:
    if line.endswith("\\"):
        current += line[:-1]
        continue
    joined.append((current + line).strip())
    current = ""
for line in joined:
    if re.match(r"(62811cli|mkdir|git) ", line) and "[" not in line and "..." not in line:
        print(line)
PYTHON
}

# fresh DIR: the folder the examples name, made from the fixtures.
fresh() {
  rm -rf "$1" && mkdir -p "$1/build" "$1/images"
  git -C "$1" init -q || fail "git init"
  cp "$fixtures/hal-m68k.elf" "$1/firmware.elf"
  cp "$fixtures/hal-sh4.elf" "$1/golden.elf"
  cp "$fixtures/hal-sh4.elf" "$1/build/firmware.elf"
  cp "$fixtures/hal-m68k.elf" "$1/old.elf"
  cp "$fixtures/hal-m68k.s9" "$1/new.s19"
  cp "$fixtures/hal-m68k.elf" "$1/images/a.elf"
  cp "$fixtures/hal-m68k.s9" "$1/images/b.s19"
  cp "$fixtures/hal-sh4.s9" "$1/images/c.s19"
  cp "$fixtures/hal-palm.prc" "$1/images/d.prc"
}

# The program as the examples call it.
62811cli() { timeout 120 "${cli[@]}" "$@"; }

# run_examples NAME KIND FILE: each example line of FILE in order in a
# fresh folder; at least MIN of them.
run_examples() {
  local name="$1" kind="$2" file="$3" min="$4" line count=0 rc
  local dir="$work/$name"
  fresh "$dir"
  while IFS= read -r line; do
    count=$((count + 1))
    (cd "$dir" && set -o pipefail && eval "$line") >"$work/out" 2>"$work/err" </dev/null
    rc=$?
    if [ "$rc" != 0 ]; then
      fail "$name: '$line' ended with status $rc"
      head -5 "$work/out" "$work/err" | sed 's/^/  /'
    fi
  done < <(examples "$kind" "$file")
  [ "$count" -ge "$min" ] || fail "$name: only $count example lines found"
  echo "$name: $count lines run"
}

run_examples readme readme "$readme" 18
run_examples manual manual "$page" 9

[ $failures -eq 0 ] && echo "examples: all lines ran"
exit $((failures > 0))
