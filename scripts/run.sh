#!/bin/bash
# Sets up the machine, builds 62811CFG and starts it.
#     bash scripts/run.sh [IMAGE]
# With a display the GUI starts as the launcher
# packaging/62811cfg starts it: in the launcher's own Wine prefix, prepared
# with the dialog fonts, IMAGE opened as File > Open opens it. Without a
# display, a message and the command-line companion on the default
# configuration (on IMAGE, when one is named).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" all >/dev/null
gui="$root/build/win32/src/ui/app/62811CFG.exe"
if [ -n "${DISPLAY:-}" ] && [ -f "$gui" ]; then
  QVD_62811CFG_EXE="$gui" exec sh "$root/packaging/62811cfg" "$@"
fi
# A lone file name is the image to show, as the window would open it.
on="the default configuration"
if [ $# -eq 1 ] && [ "${1#-}" = "$1" ]; then
  on="$1"
  set -- -i "$1"
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "62811CFG: no display found (DISPLAY is not set), so the window cannot be shown."
  echo "Here is the command-line companion, build/native/src/cli/62811cli, on $on:"
  echo
fi
exec "$root/build/native/src/cli/62811cli" show "$@"
