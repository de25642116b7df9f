#!/bin/bash
# Builds everything and runs every test layer:
#   setup        scripts/setup.sh (packages; needs root the first time)
#   layering     scripts/check-includes.sh: no source includes a header of a folder above it
#   build-native build-win32 build-fuzz   configure and build the three CMake presets
#   unit         native unit tests (GoogleTest, ASan/UBSan)
#   realjvm      the JNI-facing code against the host's OpenJDK libjvm.so (no sanitizers)
#   win          Win32 test binaries under Wine
#   e2e          whole-program tests under Wine (pytest)
#   fuzz         each libFuzzer target for QLN_FUZZ_SECONDS (default 30) seconds
#
# Usage: scripts/test.sh [layer...]   (no arguments: all layers in the order above)
# Keeps going after a failed layer, prints one summary line per layer and exits
# non-zero when any layer failed. Each layer's output goes to build/logs/<layer>.log
# (a file, never a pipe: nothing Wine leaves behind can then hold the run open);
# the end of a failed layer's log is printed. QLN_TEST_VERBOSE=1 prints every log.
#
# Environment: QLN_BUILD_ROOT (default <repo>/build) holds the trees native, win32,
# fuzz; QLN_WINE_STATE (default <repo>/build/wine) the Wine session; QLN_E2E_TIMEOUT
# (default 2400) caps the end-to-end layer in seconds.
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO" || exit 1
BUILD_ROOT="${QLN_BUILD_ROOT:-$REPO/build}"
export QLN_WINE_STATE="${QLN_WINE_STATE:-$REPO/build/wine}"
FUZZ_SECONDS="${QLN_FUZZ_SECONDS:-30}"
E2E_TIMEOUT="${QLN_E2E_TIMEOUT:-2400}"
LOG_DIR="$BUILD_ROOT/logs"
mkdir -p "$LOG_DIR"

ALL_LAYERS=(setup layering build-native build-win32 build-fuzz unit realjvm win e2e fuzz)
if [ $# -gt 0 ]; then LAYERS=("$@"); else LAYERS=("${ALL_LAYERS[@]}"); fi

SUMMARY=()
FAILED=0

# --- Wine session: started on first need, stopped at exit only if started here.
WINE_STARTED_HERE=0
wine_session_alive() {
  [ -f "$QLN_WINE_STATE/xvfb.pid" ] && kill -0 "$(cat "$QLN_WINE_STATE/xvfb.pid")" 2>/dev/null
}
ensure_wine_session() {
  if [ $WINE_STARTED_HERE = 0 ] && ! wine_session_alive; then
    WINE_STARTED_HERE=1
  fi
  bash scripts/wine-session.sh start </dev/null >>"$LOG_DIR/wine-session.log" 2>&1
}
stop_wine_session() {
  if [ $WINE_STARTED_HERE = 1 ]; then
    bash scripts/wine-session.sh stop </dev/null >>"$LOG_DIR/wine-session.log" 2>&1
  fi
}
trap stop_wine_session EXIT

# --- layers ---------------------------------------------------------------
build_preset() {
  local preset="$1"
  cmake --preset "$preset" -B "$BUILD_ROOT/$preset" &&
    cmake --build "$BUILD_ROOT/$preset" -j2 -- -k 0
}

layer_setup() { bash scripts/setup.sh; }
layer_layering() { bash scripts/check-includes.sh; }
layer_build-native() { build_preset native; }
layer_build-win32() { build_preset win32; }
layer_build-fuzz() { build_preset fuzz; }

layer_unit() {
  (cd "$BUILD_ROOT/native" && ctest --output-on-failure -j2 --no-tests=ignore -LE realjvm)
}

layer_realjvm() {
  (cd "$BUILD_ROOT/native" && ctest --output-on-failure --no-tests=error -L realjvm)
}

layer_win() {
  ensure_wine_session || return 1
  (cd "$BUILD_ROOT/win32" && ctest --output-on-failure --no-tests=ignore)
}

layer_e2e() {
  ensure_wine_session || return 1
  local rc=0
  # Every Wine run has its own time-out; this cap keeps a run of many hanging tests
  # within the time budget of the whole script.
  QLN_BUILD_WIN32="$BUILD_ROOT/win32" QLN_BUILD_NATIVE="$BUILD_ROOT/native" \
    timeout -k 30 "$E2E_TIMEOUT" \
    /usr/bin/python3 -m pytest -q -rfE -p no:cacheprovider tests/e2e </dev/null || rc=$?
  # 5: no tests collected, which is not a failure of the layer.
  [ $rc = 5 ] && echo "no end-to-end tests collected" && rc=0
  [ $rc = 124 ] && echo "end-to-end tests stopped after ${E2E_TIMEOUT}s"
  return $rc
}

layer_fuzz() {
  local targets=() target name rc=0
  for target in "$BUILD_ROOT"/fuzz/*_fuzz; do
    [ -x "$target" ] && targets+=("$target")
  done
  if [ ${#targets[@]} = 0 ]; then
    echo "no fuzz targets built"
    return 0
  fi
  for target in "${targets[@]}"; do
    name="$(basename "$target")"
    local corpus="$BUILD_ROOT/fuzz-corpus/$name" artifacts="$BUILD_ROOT/fuzz-artifacts"
    local seeds=()
    mkdir -p "$corpus" "$artifacts"
    [ -d "tests/fuzz/corpus/$name" ] && seeds+=("tests/fuzz/corpus/$name")
    echo "== $name (${FUZZ_SECONDS}s)"
    if ! "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
      "$corpus" "${seeds[@]}" </dev/null; then
      echo "!! $name failed (artifacts in $artifacts)"
      rc=1
    fi
  done
  return $rc
}

run_layer() {
  local layer="$1" log="$LOG_DIR/$1.log" start rc status
  if ! declare -F "layer_$layer" >/dev/null; then
    echo "unknown layer '$layer' (known: ${ALL_LAYERS[*]})" >&2
    SUMMARY+=("$(printf '%-13s %-5s %5ss' "$layer" FAIL 0)")
    FAILED=1
    return
  fi
  echo "== $layer: running (log: $log)"
  start=$SECONDS
  "layer_$layer" </dev/null >"$log" 2>&1
  rc=$?
  if [ $rc = 0 ]; then status=ok; else status=FAIL; FAILED=1; fi
  if [ $rc != 0 ]; then
    echo "-- last lines of $log:"
    tail -n 60 "$log"
  elif [ "${QLN_TEST_VERBOSE:-0}" = 1 ]; then
    cat "$log"
  fi
  SUMMARY+=("$(printf '%-13s %-5s %5ss  %s' "$layer" "$status" $((SECONDS - start)) "$log")")
  echo "== $layer: $status"
}

for layer in "${LAYERS[@]}"; do
  run_layer "$layer"
done

# Test counts of the runners, added up: ctest prints "... N tests failed out of T",
# pytest "N passed" and "M failed" in its last line.
count_tests() {
  local passed=0 failed=0 line total bad
  for layer in unit realjvm win; do
    line="$(grep -E 'tests failed out of [0-9]+' "$LOG_DIR/$layer.log" 2>/dev/null | tail -n 1)"
    [ -n "$line" ] || continue
    bad="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")"
    total="$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$line")"
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  done
  line="$(grep -E '[0-9]+ (passed|failed)' "$LOG_DIR/e2e.log" 2>/dev/null | tail -n 1)"
  if [ -n "$line" ]; then
    passed=$((passed + $(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+' || echo 0)))
    failed=$((failed + $(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+' || echo 0)))
    failed=$((failed + $(grep -oE '[0-9]+ errors?' <<<"$line" | grep -oE '[0-9]+' || echo 0)))
  fi
  echo "tests: $passed passed, $failed failed"
}

echo
echo "================ summary ================"
printf '%s\n' "${SUMMARY[@]}"
count_tests
if [ $FAILED = 0 ]; then echo "all layers passed"; else echo "SOME LAYERS FAILED"; fi
exit $FAILED
