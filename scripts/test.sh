#!/bin/bash
# Sets up a Debian 12 machine, builds both trees and runs every test:
# the native unit tests, then the same tests cross-built and run under Wine.
# Usage: scripts/test.sh [--full]   (--full adds the longer checks, e.g. fuzzing)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export QVD_FULL=0
[ "${1:-}" = "--full" ] && QVD_FULL=1

bash "$root/scripts/setup.sh" || { echo "test: set-up failed"; exit 1; }
bash "$root/scripts/build.sh" all || { echo "test: build failed"; exit 1; }

. "$root/scripts/wine-env.sh"
qvd_display
trap qvd_display_stop EXIT
qvd_wine_prefix

status=0
echo "== native tests"
ctest --test-dir "$root/build/native" --output-on-failure -j "$(nproc)" || status=1
echo "== win32 tests (Wine)"
ctest --test-dir "$root/build/win32" --output-on-failure -j 2 || status=1

if [ "$QVD_FULL" = 1 ] && [ -x "$root/scripts/full-checks.sh" ]; then
  echo "== full checks"
  bash "$root/scripts/full-checks.sh" || status=1
fi

wineserver -k 2>/dev/null || true
[ $status -eq 0 ] && echo "test: all passed" || echo "test: FAILED"
exit $status
