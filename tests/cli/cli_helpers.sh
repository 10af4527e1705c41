# The helpers of the CLI test scripts, sourced by each after it has set
# work (its folder) and cli (the program, perhaps behind an emulator).
failures=0
limit=120  # seconds a run may take; one that hangs fails with status 124

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS EXPECTED_STDOUT ARGS...  (stdout compared with CR removed)
expect() {
  local status="$1" want="$2"; shift 2
  local got rc
  got="$(timeout "$limit" "${cli[@]}" "$@" 2>"$work/stderr" | tr -d '\r'; exit "${PIPESTATUS[0]}")"
  rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$want" ]; then
    echo "FAIL: 62811cli $*"
    echo "  status $rc, wanted $status"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | sed 's/^/  /'
    sed 's/^/  stderr: /' "$work/stderr"
    failures=$((failures + 1))
  fi
}

# expect_stderr TEXT: the last command's standard error contains TEXT
expect_stderr() {
  if ! tr -d '\r' <"$work/stderr" | grep -qF -- "$1"; then
    echo "FAIL: standard error lacks: $1"
    sed 's/^/  /' "$work/stderr"
    failures=$((failures + 1))
  fi
}

# json STATUS NAME PYTHON ARGS...: runs 62811cli ARGS (ARGS beginning with
# the verb) into $work/NAME.json, wants STATUS, then runs PYTHON with the
# parsed document as doc and the work folder as w. Every document begins
# with "format" ("62811cli VERB") and "version" 1.
json() {
  local status="$1" name="$2" check="$3"; shift 3
  timeout "$limit" "${cli[@]}" "$@" >"$work/$name.json" 2>"$work/stderr"
  local rc=$?
  [ "$rc" = "$status" ] || fail "62811cli $*: status $rc, wanted $status"
  python3 - "$work/$name.json" "$1" "$work" <<PYTHON || { fail "62811cli $* (JSON)"; sed 's/^/  /' "$work/stderr"; }
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
w = sys.argv[3]
assert list(doc)[:2] == ["format", "version"], list(doc)
assert doc["format"] == "62811cli " + sys.argv[2] and doc["version"] == 1, doc["format"]
$check
PYTHON
}
