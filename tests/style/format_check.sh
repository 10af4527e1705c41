#!/bin/bash
# Checks that every tracked .cpp and .h under src, tests, bench and fuzz is
# laid out as the .clang-format at the top of the tree says.
#
#   format_check.sh [ROOT [CLANG_FORMAT]]              check ROOT (default: this checkout)
#   format_check.sh --self-test [ROOT [CLANG_FORMAT]]  prove the check on a small tree of
#                                                      its own, with ROOT's .clang-format
#
# Left out: files whose bytes are fixed for another reason than layout: the
# expected export files (tests/export/golden), the sources of the fixture
# images, rebuilt byte for byte (tests/imagefiles/fixtures; any fixtures/ or
# golden/ folder), and the C program that stands for a target program's own
# sources (tests/export/consumer).
#
# Exit status: 0 when every file is laid out; 1 with one line per file that
# is not (how many lines to change and the first of them), or that clang-format
# could not read; 2 when the .clang-format is missing or unreadable; 77 when
# clang-format or git is missing or ROOT is no git work tree (ctest: skipped).
set -uo pipefail

self_test=0
if [ "${1:-}" = "--self-test" ]; then
  self_test=1
  shift
fi
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
tool="${2:-clang-format}"

if ! command -v "$tool" >/dev/null 2>&1; then
  echo "format_check: $tool not found (bash scripts/setup.sh installs it): skipped"
  exit 77
fi
if ! command -v git >/dev/null 2>&1; then
  echo "format_check: git not found: skipped"
  exit 77
fi

# Paths (relative to the root) that are never checked.
excluded() {
  case "$1" in
    tests/export/consumer/* | */fixtures/* | */golden/*) return 0 ;;
  esac
  return 1
}

# One line for a file that is not laid out, nothing for one that is (run
# by the shells that xargs starts in check, hence exported there).
check_one() {
  local out rc lines count
  out="$("$tool" --style=file --dry-run --Werror --ferror-limit=0 "$1" 2>&1)"
  rc=$?
  [ "$rc" -eq 0 ] && return 0
  # file:LINE:COLUMN: error: code should be clang-formatted, once per change.
  lines="$(grep 'code should be clang-formatted' <<<"$out" | cut -d: -f2 | sort -n -u)"
  if [ -n "$lines" ]; then
    count="$(grep -c . <<<"$lines")"
    if [ "$count" -eq 1 ]; then
      echo "$1: line $lines to change"
    else
      echo "$1: $count lines to change, the first is line $(head -n 1 <<<"$lines")"
    fi
  else
    echo "$1: clang-format could not read it: $(head -n 1 <<<"$out")"
  fi
}

# check ROOT: prints the verdict, returns the exit status described above.
check() {
  local top="$1" files=() path bad total
  if [ ! -f "$top/.clang-format" ]; then
    echo "format_check: no .clang-format in $top"
    return 2
  fi
  if ! (cd "$top" && "$tool" --style=file --assume-filename=src/style.cpp --dump-config \
          >/dev/null 2>&1); then
    echo "format_check: $top/.clang-format cannot be read:"
    (cd "$top" && "$tool" --style=file --assume-filename=src/style.cpp --dump-config 2>&1 \
       >/dev/null | head -n 5)
    return 2
  fi
  if ! git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "format_check: $top is no git work tree, so there is no list of its files: skipped"
    return 77
  fi
  while IFS= read -r -d '' path; do
    case "$path" in *.cpp | *.h) ;; *) continue ;; esac
    excluded "$path" && continue
    [ -f "$top/$path" ] || continue  # tracked, but deleted in the work tree
    files+=("$path")
  done < <(git -C "$top" ls-files -z -- src tests bench fuzz)
  total=${#files[@]}
  if [ "$total" -eq 0 ]; then
    echo "format_check: no tracked .cpp or .h under src, tests, bench or fuzz in $top"
    return 1
  fi

  export -f check_one
  export tool
  bad="$(cd "$top" && printf '%s\0' "${files[@]}" |
         xargs -0 -n 4 -P "$(nproc 2>/dev/null || echo 4)" \
           bash -c 'for f in "$@"; do check_one "$f"; done' check_one | LC_ALL=C sort)"
  if [ -n "$bad" ]; then
    echo "$bad"
    echo "format_check: $(grep -c . <<<"$bad") of $total files are not laid out as" \
         ".clang-format says; 'clang-format -i FILE' lays out a whole file," \
         "'git clang-format' the lines of a change"
    return 1
  fi
  echo "format_check: all $total files are laid out as .clang-format says"
  return 0
}

# The self-test: a tree with one file of each kind the check must tell apart.
self_test() {
  local failures=0 out rc f
  cp "$root/.clang-format" "$work/.clang-format" || return 1
  git -C "$work" init -q || return 1
  mkdir -p "$work/src/model" "$work/tests/export/golden" "$work/tests/export/consumer" \
           "$work/tests/imagefiles/fixtures" "$work/bench" "$work/fuzz" "$work/docs"

  # Laid out by the style itself, so the case holds whatever the style says.
  printf '%s\n' '#include <cstdint>' '' 'namespace qvd {' '' \
    'int Twice(int value) { return value * 2; }' '' \
    'struct Row { int Id; const char* Name; };' '' '}  // namespace qvd' \
    > "$work/src/model/laid_out.raw"
  (cd "$work" && "$tool" --style=file --assume-filename=src/model/laid_out.cpp \
     < src/model/laid_out.raw > src/model/laid_out.cpp) || return 1
  rm "$work/src/model/laid_out.raw"
  # No style keeps two spaces after a type or a blank before a semicolon.
  local untidy='int  Twice( int value ){return value*2 ;}'
  printf '%s\n' "$untidy" > "$work/src/model/untidy.h"
  {
    printf '%s\n' '#include <cstdint>' "$untidy"
    for f in 3 4 5 6 7 8 9 10 11; do printf '// line %s\n' "$f"; done
    printf '%s\n' "$untidy"
  } > "$work/bench/untidy_bench.cpp"
  # A region the author keeps by hand.
  printf '%s\n' '// clang-format off' \
    'const int Table[] = {1,  2,' '                     30, 40};' '// clang-format on' \
    > "$work/fuzz/kept_by_hand.cpp"
  # Never checked: excluded folders, untracked files, other suffixes, deleted files.
  for f in tests/export/golden/appcfg.h tests/export/consumer/hal_struct.h \
           tests/imagefiles/fixtures/target.h tests/export/golden/deep/more.cpp \
           src/model/notes.txt src/model/script.c docs/untidy.cpp src/model/gone.cpp; do
    mkdir -p "$work/$(dirname "$f")"
    printf '%s\n' "$untidy" > "$work/$f"
  done
  git -C "$work" add -A . || return 1
  rm "$work/src/model/gone.cpp"
  printf '%s\n' "$untidy" > "$work/src/model/untracked.cpp"

  expect_case() {  # NAME STATUS EXPECTED-OUTPUT
    out="$(check "$work")"
    rc=$?
    if [ $rc -ne "$2" ] || [ "$out" != "$3" ]; then
      failures=$((failures + 1))
      printf 'self-test: %s\n  expected (status %s):\n%s\n  found (status %s):\n%s\n' \
        "$1" "$2" "$(sed 's/^/    /' <<<"$3")" "$rc" "$(sed 's/^/    /' <<<"$out")"
    fi
  }

  expect_case "two files not laid out, the rest left alone" 1 \
"bench/untidy_bench.cpp: 2 lines to change, the first is line 2
src/model/untidy.h: line 1 to change
format_check: 2 of 4 files are not laid out as .clang-format says; 'clang-format -i FILE' lays out a whole file, 'git clang-format' the lines of a change"

  (cd "$work" && "$tool" --style=file -i src/model/untidy.h bench/untidy_bench.cpp) || return 1
  expect_case "the same files once laid out" 0 \
    "format_check: all 4 files are laid out as .clang-format says"

  printf 'NoSuchStyleOption: true\n' >> "$work/.clang-format"
  out="$(check "$work")"
  rc=$?
  if [ $rc -ne 2 ] || ! grep -q "^format_check: $work/.clang-format cannot be read:" <<<"$out"; then
    failures=$((failures + 1))
    printf 'self-test: an unreadable .clang-format\n  expected status 2 and its message\n'
    printf '  found (status %s):\n%s\n' "$rc" "$(sed 's/^/    /' <<<"$out")"
  fi

  rm "$work/.clang-format"
  expect_case "no .clang-format" 2 "format_check: no .clang-format in $work"

  if [ $failures -ne 0 ]; then
    echo "self-test: $failures of 4 cases FAILED"
    return 1
  fi
  echo "self-test: the check tells laid-out, untidy and left-out files apart in all 4 cases"
  return 0
}

if [ $self_test -eq 1 ]; then
  if [ ! -f "$root/.clang-format" ]; then
    echo "format_check: no .clang-format in $root"
    exit 2
  fi
  work="$(mktemp -d "${TMPDIR:-/tmp}/format-check-XXXXXX")" || exit 1
  trap 'rm -rf "$work"' EXIT
  self_test
  exit $?
fi
check "$root"
exit $?
