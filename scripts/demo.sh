#!/bin/bash
# Builds the launcher stub and the builder, builds the demo installer from
# demo/installer.toml and runs it quietly under Wine in a private session, then shows
# what happened: exit code, console output, the diagnostic log, the files in the
# temporary directory and the builder's view of the installer.
#
# Environment: QLN_BUILD_ROOT (default <repo>/build) holds the trees native and win32;
# QLN_WINE_STATE (default <repo>/build/demo-wine) the Wine session; QLN_DEMO_ARGS the
# installer's arguments (default "-create-qln-log -q"; the log
# switch counts only as the first argument).
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO" || exit 1
BUILD_ROOT="${QLN_BUILD_ROOT:-$REPO/build}"
export QLN_WINE_STATE="${QLN_WINE_STATE:-$REPO/build/demo-wine}"
DEMO_DIR="$BUILD_ROOT/demo"
DEMO_TEMP="$DEMO_DIR/temp"
INSTALLER="$DEMO_DIR/demo-setup.exe"
read -r -a DEMO_ARGS <<<"${QLN_DEMO_ARGS:--create-qln-log -q}"

section() { printf '\n==== %s\n' "$*"; }
die() {
  echo "demo: $*" >&2
  exit 1
}

section "setup"
bash scripts/setup.sh || die "scripts/setup.sh failed (run as root on Debian 12)"

section "build (builder and launcher stub)"
mkdir -p "$DEMO_DIR"
# Only the two programs the demo needs, so that an unfinished test elsewhere in the tree
# does not stop the demo.
{ cmake --preset native -B "$BUILD_ROOT/native" >"$DEMO_DIR/configure-native.log" &&
  cmake --build "$BUILD_ROOT/native" -j2 --target qlnbuild; } || die "builder build failed"
{ cmake --preset win32 -B "$BUILD_ROOT/win32" >"$DEMO_DIR/configure-win32.log" &&
  cmake --build "$BUILD_ROOT/win32" -j2 --target qlnlauncher; } || die "stub build failed"
BUILDER="$BUILD_ROOT/native/builder/qlnbuild"
STUB="$BUILD_ROOT/win32/bin/qlnlauncher.exe"

section "demo installer"
"$BUILDER" build --stub "$STUB" --config demo/installer.toml --output "$INSTALLER" ||
  die "qlnbuild build failed"
ls -l "$STUB" "$INSTALLER"

# --- private Wine session, stopped at exit if started here.
started_here=0
if ! { [ -f "$QLN_WINE_STATE/xvfb.pid" ] && kill -0 "$(cat "$QLN_WINE_STATE/xvfb.pid")" 2>/dev/null; }; then
  started_here=1
fi
stop_session() {
  [ $started_here = 1 ] && bash scripts/wine-session.sh stop </dev/null >/dev/null 2>&1
}
trap stop_session EXIT
section "Wine session ($QLN_WINE_STATE)"
bash scripts/wine-session.sh start </dev/null >"$DEMO_DIR/wine-session.log" 2>&1 ||
  die "Wine session did not start (see $DEMO_DIR/wine-session.log)"

# Windows takes TEMP and TMP from the registry: point both at a fresh directory.
rm -rf "$DEMO_TEMP"
mkdir -p "$DEMO_TEMP"
temp_winpath="Z:${DEMO_TEMP//\//\\}"
for name in TEMP TMP; do
  scripts/wine-run reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$temp_winpath" /f \
    </dev/null >/dev/null 2>&1 || die "cannot set $name in the Wine registry"
done

section "run: demo-setup.exe ${DEMO_ARGS[*]} (German user interface language)"
# Under Wine the user's locale and UI language follow the Linux locale variables. The
# variable is handed to wine alone: bash would warn about a locale the host lacks.
(source scripts/wine-env.sh && exec timeout -k 5 120 env LC_ALL=de_DE.UTF-8 wine "$INSTALLER" "${DEMO_ARGS[@]}") \
  </dev/null >"$DEMO_DIR/stdout.txt" 2>"$DEMO_DIR/stderr.txt"
exit_code=$?
echo "exit code: $exit_code$([ $exit_code = 124 ] && echo ' (timed out)')"
echo "--- standard output:"
cat "$DEMO_DIR/stdout.txt"
echo "--- standard error:"
cat "$DEMO_DIR/stderr.txt"

section "diagnostic log"
shopt -s nullglob
logs=("$DEMO_TEMP"/qln_nlog_* "$QLN_WINE_STATE"/prefix/drive_c/qln_nlog*)
if [ ${#logs[@]} = 0 ]; then
  echo "(no log file in $DEMO_TEMP)"
fi
for log in "${logs[@]}"; do
  echo "--- $log"
  iconv -f CP1252 -t UTF-8 "$log" 2>/dev/null || cat "$log"
done

section "temporary directory $DEMO_TEMP"
(cd "$DEMO_TEMP" && find . -mindepth 1 -printf '%y %8s  %P\n' | sort -k3)

section "qlnbuild inspect"
"$BUILDER" inspect "$INSTALLER"

section "done"
echo "installer: $INSTALLER"
echo "launcher exit code: $exit_code"
