#!/bin/bash
# Start-up time of 62811CFG.exe under Wine: from the program's entry to the
# end of the main window's first paint, measured inside the process by the
# start-up probe (the program's own start-up code), several runs, median.
# Usage: bench/startup.sh [build-dir] [runs]   (default build/win32, 7 runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win32}"
runs="${2:-7}"
probe="$build/src/ui/app/62811CFG_startup_probe.exe"
if [ ! -f "$probe" ]; then
  echo "startup: $probe is missing; build it with: cmake --build $build --target 62811CFG_startup_probe"
  exit 1
fi

. "$root/scripts/wine-env.sh"
qvd_display
trap qvd_display_stop EXIT
qvd_wine_prefix
wine "$probe" >/dev/null 2>&1 || true   # the first start warms Wine itself up

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  ms=$(wine "$probe" 2>/dev/null | tr -d '\r' | tail -1)
  end=$(date +%s%N)
  echo "entry to first paint: $ms ms (whole wine process: $(( (end - start) / 1000000 )) ms)"
  times+=("$ms")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "startup: median entry to first paint over $runs runs: $median ms (aim: under 150 ms)"
