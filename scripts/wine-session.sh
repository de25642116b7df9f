#!/bin/bash
# Starts or stops the private Wine session used by all tests:
#   wine-session.sh start   Xvfb on a free display, a 32-bit prefix, a persistent wineserver
#   wine-session.sh stop    stops only the wineserver and Xvfb that 'start' launched
# Every background process is started with /dev/null as its files, so no test runner
# ever waits on a pipe that Wine's services inherited.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
mkdir -p "$QLN_WINE_STATE"

start() {
  if [ -f "$QLN_WINE_STATE/xvfb.pid" ] && kill -0 "$(cat "$QLN_WINE_STATE/xvfb.pid")" 2>/dev/null; then
    export DISPLAY=":$(cat "$QLN_WINE_STATE/display")"
  else
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    echo $! >"$QLN_WINE_STATE/xvfb.pid"
    echo "$n" >"$QLN_WINE_STATE/display"
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n"
  fi
  local fresh=0
  [ -f "$WINEPREFIX/system.reg" ] || fresh=1
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1 || true  # exits 2 when this prefix's server already runs
  wineboot -i </dev/null >/dev/null 2>&1
  if [ $fresh = 1 ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  fi
}

stop() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -f "$QLN_WINE_STATE/xvfb.pid" ]; then
    kill "$(cat "$QLN_WINE_STATE/xvfb.pid")" 2>/dev/null || true
    rm -f "$QLN_WINE_STATE/xvfb.pid"
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
