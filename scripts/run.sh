#!/bin/bash
# Sets up the machine, builds 62811CFG and starts it.
#     bash scripts/run.sh [IMAGE]
#     bash scripts/run.sh --web [IMAGE|FOLDER...]
# With a display the GUI starts as the launcher packaging/62811cfg starts
# it: in the launcher's own Wine prefix, prepared with the dialog fonts,
# IMAGE opened as File > Open opens it. With --web, or without a display,
# the page instead: 62811cli serve on the images named (the current folder
# when none is), in the browser where there is a display; without one the
# address and how to reach it over ssh are printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web=0
if [ "${1:-}" = "--web" ]; then
  web=1
  shift
fi
bash "$root/scripts/setup.sh"
gui="$root/build/win32/src/ui/app/62811CFG.exe"
if [ "$web" = 0 ] && [ -n "${DISPLAY:-}" ]; then
  bash "$root/scripts/build.sh" all >/dev/null
  if [ -f "$gui" ]; then
    QVD_62811CFG_EXE="$gui" exec sh "$root/packaging/62811cfg" "$@"
  fi
fi
bash "$root/scripts/build.sh" native >/dev/null
cli="$root/build/native/src/cli/62811cli"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$cli" serve "$@"
fi
echo "62811CFG: no display found, so the page is served for a browser elsewhere."
# The start line names the port; from another machine a tunnel reaches it.
"$cli" serve --no-browser "$@" | while IFS= read -r line; do
  printf '%s\n' "$line"
  port="$(printf '%s\n' "$line" | sed -n 's|^62811cli: serving http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p')"
  if [ -n "$port" ]; then
    echo "From another machine: ssh -L $port:127.0.0.1:$port $(id -un)@$(hostname), then open"
    echo "the address above there."
  fi
done
