#!/bin/bash
# The longer program-image checks, run by scripts/full-checks.sh:
# 1. the fixtures rebuilt from source with the cross toolchains (into the
#    build tree) and checked as the committed ones are;
# 2. the raw, PRC, S-record (search, windows, stores, rewrites in a buffer)
#    and Intel HEX fuzz targets and the server's request handling (over
#    copies of the fixtures) for 60 s each.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
status=0
fresh="$root/build/native/fixtures-fresh"
if bash "$root/tests/imagefiles/fixtures/make_fixtures.sh" "$fresh" &&
   bash "$root/tests/imagefiles/fixtures/check_fixtures.sh" "$fresh" "$fresh-work" \
        "$root/build/native/src/cli/62811cli"; then
  echo "full-checks: freshly built program images passed"
else
  echo "full-checks: freshly built program images FAILED"
  status=1
fi
if nice -n 19 bash "$root/fuzz/run.sh" 60 raw prc srecord srecord_windows srecord_store \
     srecord_write ihex serve; then
  echo "full-checks: program-image fuzzing passed"
else
  echo "full-checks: program-image fuzzing FAILED"
  status=1
fi
exit $status
