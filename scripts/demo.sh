#!/bin/bash
# Builds the launcher stub and the builder, builds the demo installer from
# demo/installer.toml and runs it quietly under Wine in a private session, then shows
# what happened: exit code, console output, the diagnostic log, the files in the
# temporary directory and the builder's view of the installer.
#
# Environment: QLN_BUILD_ROOT (default <repo>/build) holds the trees release (the
# optimised builder) and win32 (the stub);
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
{ cmake --preset release -B "$BUILD_ROOT/release" >"$DEMO_DIR/configure-release.log" &&
  cmake --build "$BUILD_ROOT/release" -j2 --target qlnbuild; } || die "builder build failed"
{ cmake --preset win32 -B "$BUILD_ROOT/win32" >"$DEMO_DIR/configure-win32.log" &&
  cmake --build "$BUILD_ROOT/win32" -j2 --target qlnlauncher; } || die "stub build failed"
BUILDER="$BUILD_ROOT/release/builder/qlnbuild"
STUB="$BUILD_ROOT/win32/bin/qlnlauncher.exe"

section "demo installer"
"$BUILDER" build --stub "$STUB" --config demo/installer.toml --output "$INSTALLER" ||
  die "qlnbuild build failed"
ls -l "$STUB" "$INSTALLER"

# --- private Wine session, stopped at exit if started here; the TEMP and TMP values of
# the session are put back at exit, so a shared session is left as it was found.
started_here=0
if ! { [ -f "$QLN_WINE_STATE/xvfb.pid" ] && kill -0 "$(cat "$QLN_WINE_STATE/xvfb.pid")" 2>/dev/null; }; then
  started_here=1
fi
declare -A saved_env=()
# Prints the REG_SZ/REG_EXPAND_SZ type and data of HKCU\Environment\NAME, nothing if absent.
query_env() {
  scripts/wine-run reg query 'HKCU\Environment' /v "$1" </dev/null 2>/dev/null |
    tr -d '\r' | awk -F '    ' -v name="$1" 'tolower($2) == tolower(name) { print $3 "|" $4; exit }'
}
restore_env() {
  local name entry
  for name in "${!saved_env[@]}"; do
    entry="${saved_env[$name]}"
    if [ -z "$entry" ]; then
      scripts/wine-run reg delete 'HKCU\Environment' /v "$name" /f </dev/null >/dev/null 2>&1
    else
      scripts/wine-run reg add 'HKCU\Environment' /v "$name" /t "${entry%%|*}" /d "${entry#*|}" /f \
        </dev/null >/dev/null 2>&1
    fi
  done
}
finish() {
  restore_env
  [ $started_here = 1 ] && bash scripts/wine-session.sh stop </dev/null >/dev/null 2>&1
}
trap finish EXIT
section "Wine session ($QLN_WINE_STATE)"
bash scripts/wine-session.sh start </dev/null >"$DEMO_DIR/wine-session.log" 2>&1 ||
  die "Wine session did not start (see $DEMO_DIR/wine-session.log)"

# Windows takes TEMP and TMP from the registry: point both at a fresh directory.
rm -rf "$DEMO_TEMP"
mkdir -p "$DEMO_TEMP"
temp_winpath="Z:${DEMO_TEMP//\//\\}"
for name in TEMP TMP; do
  saved_env[$name]="$(query_env "$name")"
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

section "what this result means"
# Worded from what the run printed, so it stays true as the launcher grows.
if [ $exit_code = 83 ]; then
  echo "Exit 83: the installer checked its CRC, extracted its files into a temporary"
  echo "directory and searched for a Java runtime. This Wine prefix has no Java, and a quiet"
  echo "run without a runtime and without an unattended download stops with 83. The Java"
  echo "side did not run. The launcher worked as designed; to see it go further, include a"
  echo "runtime (docs/jre.md) or set QUILLON_JAVA_HOME to one inside the Wine prefix."
elif [ $exit_code = 0 ] && grep -q "JVM start not available" "$DEMO_DIR/stderr.txt"; then
  echo "Exit 0 with \"JVM start not available\": a Java runtime was found and loaded, but this"
  echo "launcher build cannot start Java yet, so the Java side did not run."
elif [ $exit_code = 0 ]; then
  echo "Exit 0: the Java side ran and ended normally."
elif [ $exit_code = 1 ]; then
  echo "Exit 1: a fatal error; standard error and the diagnostic log above say which."
else
  echo "Exit $exit_code: the Java side's own exit code, or a run cut short (124: timed out)."
fi

section "done"
echo "installer: $INSTALLER"
echo "launcher exit code: $exit_code"
echo "Wine TEMP and TMP are restored at exit."
