#!/bin/bash
# Where users look: the manual page renders without a warning and names every
# verb and option the program's help does, the bash completion completes
# verbs, options, keys and KINDs, and cmake --install puts 62811cli, its
# panels, the page and the completion under the prefix, where 62811cli finds
# its panels from its own folder.
# Usage: docs_tests.sh WORKDIR BUILD_DIR MAN_PAGE COMPLETION CLI
set -u
work="$1" build="$2" page="$3" completion="$4" cli="$5"
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- the manual page ---------------------------------------------------------------
# groff's own warnings (-ww), and man's, which also runs the page through
# its preprocessors and the terminal device.
groff -man -ww -z "$page" 2>"$work/groff.txt" || fail "groff could not render $page"
[ ! -s "$work/groff.txt" ] || { fail "groff warns about $page"; sed 's/^/  /' "$work/groff.txt"; }
if command -v man >/dev/null; then
  MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.txt" >"$work/page.txt" || fail "man could not render $page"
  [ ! -s "$work/man.txt" ] || { fail "man warns about $page"; sed 's/^/  /' "$work/man.txt"; }
  grep -q '^EXIT STATUS' "$work/page.txt" || fail "the rendered page lacks its EXIT STATUS"
fi
# Every verb of 62811cli --help has its entry under VERBS, and every option
# of a verb's option table (the option lines of its help) is in the page.
sed 's/\\-/-/g' "$page" >"$work/page.src"
verbs="$("$cli" --help | awk '$1 == "62811cli" && $2 ~ /^[a-z]/ { print $2 }')"
[ -n "$verbs" ] || fail "62811cli --help lists no verb"
for verb in $verbs; do
  grep -qE "^\.B $verb( |$)" "$work/page.src" || fail "the page has no entry for the verb $verb"
  [ "$verb" = help ] && continue  # help VERB: no options of its own
  options="$("$cli" "$verb" --help | awk '/^  -/ { print $1 }' | sort -u)"
  [ -n "$options" ] || fail "$verb --help has no option lines"
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$work/page.src" ||
      fail "the page does not name $option ($verb --help does)"
  done
done
for word in "EXIT STATUS" FILES EXAMPLES EDITS OPTIONS; do
  grep -qx "\.SH $word" "$work/page.src" || fail "the page lacks the section $word"
done

# --- the bash completion -----------------------------------------------------------------
# Each case: the words of a command line (the last one being completed)
# and the replies wanted, in order. Run in a fresh bash with the completion
# sourced, as bash runs it: COMP_WORDS and COMP_CWORD set, then the function.
mkdir -p "$work/files" && touch "$work/files/first.elf" "$work/files/second.s19"
complete_case() {
  local want="$1"; shift
  local got
  got="$(bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _62811cli; printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@")"
  [ "$got" = "$want" ] || { fail "completing '${*:2}': got '${got//$'\n'/ }', wanted '${want//$'\n'/ }'"; }
}
complete_case show "$cli" sh
complete_case "$(printf '%s\n' $verbs | grep '^c')" "$cli" c
complete_case "$(printf '%s\n' $verbs --help --version)" "$cli" ""
complete_case check "$cli" help ch
complete_case panel_width "$cli" get panel_w
complete_case $'data_width_bits\ndata_width_select' "$cli" list --json data_w
complete_case tft_stn= "$cli" get -s tft
# After -s KEY= the names of KEY's values, quoted; after --opt= its values.
complete_case $'STN\nTFT/Q-MIM' "$cli" get -s tft_stn = ""
complete_case $'STN\nTFT/Q-MIM' "$cli" get -s tft_stn =
complete_case $'Active\\ Low\nActive\\ High' "$cli" show -s fpline_polarity = Act
complete_case '' "$cli" get -s panel_width = ""
complete_case $'raw\nprc\nsrec\nihex' "$cli" diff --format = ""
complete_case srec "$cli" get --format s
complete_case --help "$cli" configure --he
complete_case '' "$cli" configure --jobs ""
complete_case "$work/files/first.elf" "$cli" write -i x.elf -o "$work/files/f"
complete_case --strict "$cli" check --st
complete_case --eol "$cli" export --e
complete_case --preserve-addresses "$cli" write -i x.elf --pr
complete_case generic "$cli" export g
complete_case timing "$cli" tim
complete_case '' "$cli" timing x
complete_case '' "$cli" export chip c
complete_case $'lf\ncrlf' "$cli" export chip --eol ""
complete_case "$work/files/first.elf" "$cli" show -i "$work/files/f"
complete_case "$work/files/second.s19" "$cli" diff x.elf "$work/files/s"
# --panel: the panels' names, as panels lists them (the first one here).
first_panel="$("$cli" panels 2>/dev/null | awk 'NR == 1 { sub(/^ *[0-9]+  /, ""); print }')"
complete_case "$(printf '%q' "$first_panel")" "$cli" get --panel "$first_panel"

# --- cmake --install -------------------------------------------------------------------------
# 62811cli in bin, its panels in share/62811cfg (none beside it), the page
# compressed as man reads it, the completion.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.txt" 2>&1 ||
  { fail "cmake --install failed"; sed 's/^/  /' "$work/install.txt"; }
for file in bin/62811cli share/62811cfg/PANELS.DEF share/man/man1/62811cli.1.gz \
            share/bash-completion/completions/62811cli; do
  [ -f "$prefix/$file" ] || fail "cmake --install did not install $file"
done
[ ! -e "$prefix/bin/PANELS.DEF" ] || fail "cmake --install put PANELS.DEF into bin"
cmp -s <(gzip -dc "$prefix/share/man/man1/62811cli.1.gz") "$page" || fail "the installed page is not the built one"
cmp -s "$prefix/share/bash-completion/completions/62811cli" "$completion" ||
  fail "the installed completion is not ours"
# The installed program runs and is what its page names.
[ "$("$prefix/bin/62811cli" --version)" = "$("$cli" --version)" ] || fail "the installed 62811cli --version differs"
gzip -dc "$prefix/share/man/man1/62811cli.1.gz" |
  grep -qF "$("$cli" --version | sed 's/^62811cli \([0-9.]*\).*/62811CFG \1/')" ||
  fail "the page's header does not carry the program's version"

# panels_from BINARY WANTED_FILE: BINARY panels lists panels and names
# WANTED_FILE, alone, on standard error.
panels_from() {
  local out
  out="$("$1" panels 2>"$work/panels.err")" || fail "$1 panels exited $?"
  grep -q '^  0  ' <<<"$out" || fail "$1 panels lists no panel"
  [ "$(cat "$work/panels.err")" = "62811cli: read $2" ] ||
    { fail "$1 panels: standard error is not \"62811cli: read $2\""; sed 's/^/  /' "$work/panels.err"; }
}
# From its data folder, found from the program's own folder: also once the
# whole prefix is moved, and through a link to the program.
panels_from "$prefix/bin/62811cli" "$prefix/share/62811cfg/PANELS.DEF"
mv "$prefix" "$work/moved"
panels_from "$work/moved/bin/62811cli" "$work/moved/share/62811cfg/PANELS.DEF"
ln -s "$work/moved/bin/62811cli" "$work/62811cli-link"
panels_from "$work/62811cli-link" "$work/moved/share/62811cfg/PANELS.DEF"
# A definition file beside the program comes first, DEBUG.DEF before PANELS.DEF.
cp "$work/moved/share/62811cfg/PANELS.DEF" "$work/moved/bin/PANELS.DEF"
panels_from "$work/moved/bin/62811cli" "$work/moved/bin/PANELS.DEF"
cp "$work/moved/share/62811cfg/PANELS.DEF" "$work/moved/share/62811cfg/DEBUG.DEF"
panels_from "$work/moved/bin/62811cli" "$work/moved/bin/PANELS.DEF"
rm "$work/moved/bin/PANELS.DEF"
panels_from "$work/moved/bin/62811cli" "$work/moved/share/62811cfg/DEBUG.DEF"
# Neither: nothing read, and the folders looked in are named.
rm "$work/moved/share/62811cfg/DEBUG.DEF" "$work/moved/share/62811cfg/PANELS.DEF"
out="$("$work/moved/bin/62811cli" panels 2>"$work/panels.err")"
[ "$out" = "No DEBUG.DEF or PANELS.DEF beside the program or in $work/moved/share/62811cfg." ] &&
  [ ! -s "$work/panels.err" ] || fail "62811cli panels without a file printed: $out"

[ $failures -eq 0 ] && echo "docs: all cases passed"
exit $((failures > 0))
