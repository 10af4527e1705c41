#!/bin/bash
# Sets up the machine, builds 62811CFG and starts it.
# With a display (or on Windows) the GUI starts; without one, a message and
# the command-line companion on the default configuration.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" all >/dev/null
gui="$root/build/win32/src/ui/app/62811CFG.exe"
if [ -n "${DISPLAY:-}" ] && [ -f "$gui" ]; then
  . "$root/scripts/wine-env.sh"
  qvd_wine_prefix
  cd "$(dirname "$gui")"
  exec wine "$gui"
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "62811CFG: no display found (DISPLAY is not set), so the window cannot be shown."
  echo "Here is the command-line companion, build/native/src/cli/62811cli, on the default configuration:"
  echo
fi
exec "$root/build/native/src/cli/62811cli" show "$@"
