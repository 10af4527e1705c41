#!/bin/bash
# Runs a Windows program under Wine with the project's quiet settings.
# WINEPREFIX and DISPLAY come from scripts/test.sh (or the caller).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-62811cfg}"
exec wine "$@"
