# Sourced: exports the environment of the private Wine session.
# QLN_WINE_STATE selects the session folder (default: <repo>/build/wine).
_qln_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QLN_WINE_STATE="${QLN_WINE_STATE:-$_qln_repo/build/wine}"
export WINEARCH=win32
export WINEPREFIX="$QLN_WINE_STATE/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
# Keep TMPDIR fixed: the wineserver socket lives below it.
export TMPDIR="${TMPDIR:-/tmp}"
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY
if [ -f "$QLN_WINE_STATE/display" ]; then
  export DISPLAY=":$(cat "$QLN_WINE_STATE/display")"
fi
