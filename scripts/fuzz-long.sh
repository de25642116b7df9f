#!/bin/bash
# Long fuzzing runs: each libFuzzer target of the fuzz tree (built with AddressSanitizer
# and UndefinedBehaviorSanitizer) for QLN_FUZZ_LONG_SECONDS (default 600) seconds, one
# after the other at a low priority, starting from the checked-in seed corpus
# tests/fuzz/corpus/<name>/ and a working corpus in build/fuzz-corpus/<name>/.
#
# A crash, leak, time-out or sanitizer report stops that target; its input is copied to
# tests/fuzz/corpus/<name>/regression-<sha1> so that the short runs of scripts/test.sh
# (which run every seed first) replay it from then on: fix the fault and commit the file
# as the regression test. Targets named on the command line run alone.
#
# usage: scripts/fuzz-long.sh [target...]      e.g. scripts/fuzz-long.sh tar_fuzz
# env:   QLN_BUILD_ROOT (default <repo>/build), QLN_FUZZ_LONG_SECONDS (default 600)
# Builds the fuzz preset first. Prints one line per target and exits non-zero on a finding.
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO" || exit 1
BUILD_ROOT="${QLN_BUILD_ROOT:-$REPO/build}"
SECONDS_PER_TARGET="${QLN_FUZZ_LONG_SECONDS:-600}"
LOG_DIR="$BUILD_ROOT/logs"
ARTIFACTS="$BUILD_ROOT/fuzz-artifacts"
mkdir -p "$LOG_DIR" "$ARTIFACTS"

cmake --preset fuzz -B "$BUILD_ROOT/fuzz" >/dev/null &&
  nice -n 10 cmake --build "$BUILD_ROOT/fuzz" -j2 >"$LOG_DIR/fuzz-long-build.log" 2>&1 ||
  { echo "fuzz build failed (see $LOG_DIR/fuzz-long-build.log)" >&2; exit 1; }

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("$BUILD_ROOT/fuzz/$name"); done
else
  for target in "$BUILD_ROOT"/fuzz/*_fuzz; do [ -x "$target" ] && targets+=("$target"); done
fi

failed=0
results=()
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  [ -x "$target" ] || { results+=("$name: not built"); failed=1; continue; }
  corpus="$BUILD_ROOT/fuzz-corpus/$name"
  seeds="tests/fuzz/corpus/$name"
  log="$LOG_DIR/fuzz-long-$name.log"
  mkdir -p "$corpus" "$seeds"
  before=$(ls "$ARTIFACTS" | grep -c "^$name-" || true)
  echo "== $name: ${SECONDS_PER_TARGET}s (log: $log)"
  nice -n 10 "$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$name-" "$corpus" "$seeds" \
    </dev/null >"$log" 2>&1
  rc=$?
  runs="$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$')"
  cov="$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1)"
  if [ $rc = 0 ]; then
    results+=("$(printf '%-20s ok     %s runs, %s' "$name" "${runs:-?}" "${cov:-cov: ?}")")
    continue
  fi
  failed=1
  for artifact in $(ls -t "$ARTIFACTS" | grep "^$name-" | head -n $(( $(ls "$ARTIFACTS" | grep -c "^$name-") - before ))); do
    copy="$seeds/regression-$(sha1sum "$ARTIFACTS/$artifact" | cut -c1-16)"
    cp "$ARTIFACTS/$artifact" "$copy"
    echo "   finding kept as $copy"
  done
  results+=("$(printf '%-20s FAIL   exit %d, see %s' "$name" "$rc" "$log")")
done

echo
printf '%s\n' "${results[@]}"
exit $failed
