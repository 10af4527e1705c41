# Sourced by the scripts that run Windows programs: a Wine prefix of our own,
# created once, and a display (Xvfb when there is none).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-62811cfg}"

qvd_wine_prefix() {
  # Parallel first starts of Wine race while creating the prefix: make it once.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
}

qvd_display() {
  if [ -z "${DISPLAY:-}" ]; then
    local n=99
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    QVD_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
}

qvd_display_stop() {
  if [ -n "${QVD_XVFB_PID:-}" ]; then kill "$QVD_XVFB_PID" 2>/dev/null || true; fi
}
