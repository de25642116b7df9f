#!/bin/bash
# Throughput of the integrity check and of the extraction of included files under Wine,
# side by side with the same bytes through zlib's crc32 natively and through cp.
#
# usage: bench/extract_bench.sh [FILES] [MIB_PER_FILE]     (default 8 files of 64 MiB)
# env:   QLN_BUILD_WIN32, QLN_BUILD_NATIVE (default build/win32, build/native),
#        QLN_WINE_STATE (default build/wine), BENCH_RUNS (default 3), BENCH_DIR (scratch).
#
# Method: the launcher writes no timestamps per phase, so the phases are isolated by
# differences of wall times of whole quiet runs that find no Java runtime (exit 83):
#   full    = start-up + CRC check + extraction + search
#   nocheck = the same with "-nocheck"              -> check      = full - nocheck
#   base    = an installer with one tiny file, "-nocheck"  -> extraction = nocheck - base
# Each figure is the median of BENCH_RUNS runs on a warm page cache; the extracted
# directory is deleted after every run so each run writes into a fresh directory.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FILES="${1:-8}"
MIB="${2:-64}"
RUNS="${BENCH_RUNS:-3}"
WIN32="${QLN_BUILD_WIN32:-$REPO/build/win32}"
NATIVE="${QLN_BUILD_NATIVE:-$REPO/build/native}"
export QLN_WINE_STATE="${QLN_WINE_STATE:-$REPO/build/wine}"
WIN32="$(realpath "$WIN32")"
NATIVE="$(realpath "$NATIVE")"
STUB="$WIN32/bin/qlnlauncher.exe"
BUILDER="$NATIVE/builder/qlnbuild"
WORK="${BENCH_DIR:-$(mktemp -d /tmp/qln_extract_bench.XXXXXX)}"
TEMP_DIR="$WORK/wintemp"

for needed in "$STUB" "$BUILDER"; do
  [ -f "$needed" ] || { echo "missing $needed (build first)" >&2; exit 1; }
done

restore() {
  if [ -n "$2" ]; then
    wine reg add 'HKCU\Environment' /v "$1" /d "$2" /f </dev/null >/dev/null 2>&1 || true
  else
    wine reg delete 'HKCU\Environment' /v "$1" /f </dev/null >/dev/null 2>&1 || true
  fi
}
cleanup() {
  if [ -n "${TEMP_REDIRECTED:-}" ]; then
    restore TEMP "$SAVED_TEMP"
    restore TMP "$SAVED_TMP"
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# ---- inputs ---------------------------------------------------------------------------
mkdir -p "$WORK/big" "$WORK/small" "$TEMP_DIR"
echo "generating $FILES files of $MIB MiB of random data in $WORK" >&2
{
  echo "[entries]"
  echo '101 = "Extract Bench"'
  for i in $(seq 1 "$FILES"); do
    head -c "${MIB}M" /dev/urandom >"$WORK/big/f$i.bin"
    printf '[[files]]\nname = "f%d.bin"\nsource = "f%d.bin"\n' "$i" "$i"
  done
} >"$WORK/big/installer.toml"
printf 'x' >"$WORK/small/f1.bin"
printf '[entries]\n101 = "Extract Bench"\n[[files]]\nname = "f1.bin"\nsource = "f1.bin"\n' \
  >"$WORK/small/installer.toml"
(cd "$WORK/big" && "$BUILDER" build --stub "$STUB" --config installer.toml --output setup.exe >&2)
(cd "$WORK/small" && "$BUILDER" build --stub "$STUB" --config installer.toml --output setup.exe >&2)
TOTAL_BYTES=$((FILES * MIB * 1024 * 1024))

# ---- Wine session and temporary path --------------------------------------------------
"$REPO/scripts/wine-session.sh" start </dev/null >/dev/null 2>&1 || true
source "$REPO/scripts/wine-env.sh"
query() { wine reg query 'HKCU\Environment' /v "$1" </dev/null 2>/dev/null |
  awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' | tr -d '\r'; }
SAVED_TEMP="$(query TEMP)"
SAVED_TMP="$(query TMP)"
TEMP_REDIRECTED=1
WIN_TEMP="Z:$(echo "$TEMP_DIR" | tr '/' '\\')"
wine reg add 'HKCU\Environment' /v TEMP /d "$WIN_TEMP" /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v TMP /d "$WIN_TEMP" /f </dev/null >/dev/null 2>&1

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Seconds of one quiet run; checks the orderly exit and empties the temporary path.
time_run() {
  local exe="$1"
  shift
  local start end rc=0
  start=$(now)
  env -u JAVA_HOME -u JDK_HOME -u TARROW_JAVA_HOME -u QUILLON_JAVA_HOME \
    wine "$exe" -q "$@" </dev/null >/dev/null 2>&1 || rc=$?
  end=$(now)
  if [ "$rc" != 83 ]; then
    echo "unexpected exit code $rc from $exe $*" >&2
    exit 1
  fi
  rm -rf "${TEMP_DIR:?}"/*
  echo "$end - $start" | bc -l
}

median_run() {
  local i
  for i in $(seq 1 "$RUNS"); do time_run "$@"; done | median
}

echo "warming the page cache" >&2
time_run "$WORK/big/setup.exe" >/dev/null
FULL=$(median_run "$WORK/big/setup.exe")
NOCHECK=$(median_run "$WORK/big/setup.exe" -nocheck)
BASE=$(median_run "$WORK/small/setup.exe" -nocheck)

# ---- native references on the same bytes ------------------------------------------------
NATIVE_CRC=$(/usr/bin/python3 - "$WORK/big" <<'EOF'
import glob, sys, time, zlib
paths = sorted(glob.glob(sys.argv[1] + "/f*.bin"))
best = None
for _ in range(3):
    start = time.perf_counter()
    crc = 0
    for path in paths:
        with open(path, "rb") as f:
            while True:
                chunk = f.read(16384)  # the launcher's chunk size
                if not chunk:
                    break
                crc = zlib.crc32(chunk, crc)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(best)
EOF
)
CP_TIMES=()
for i in $(seq 1 "$RUNS"); do
  mkdir -p "$WORK/cp"
  start=$(now)
  cp "$WORK"/big/f*.bin "$WORK/cp/"  # into the page cache, like the launcher's writes
  end=$(now)
  rm -rf "$WORK/cp"
  CP_TIMES+=("$(echo "$end - $start" | bc -l)")
done
CP=$(printf '%s\n' "${CP_TIMES[@]}" | median)
# The same copy in the launcher's 8192-byte chunks, to separate the chunk size's own cost
# from Wine's.
DD_TIMES=()
for i in $(seq 1 "$RUNS"); do
  mkdir -p "$WORK/dd"
  start=$(now)
  for f in "$WORK"/big/f*.bin; do
    dd if="$f" of="$WORK/dd/$(basename "$f")" bs=8192 status=none
  done
  end=$(now)
  rm -rf "$WORK/dd"
  DD_TIMES+=("$(echo "$end - $start" | bc -l)")
done
DD=$(printf '%s\n' "${DD_TIMES[@]}" | median)

# ---- report --------------------------------------------------------------------------
CHECK=$(echo "$FULL - $NOCHECK" | bc -l)
EXTRACT=$(echo "$NOCHECK - $BASE" | bc -l)
mibs() { echo "scale=1; $TOTAL_BYTES / 1048576 / $1" | bc -l; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }

printf 'data: %d files, %d MiB in total; medians of %d runs\n' "$FILES" $((TOTAL_BYTES / 1048576)) "$RUNS"
printf 'runs (s): full %.3f  nocheck %.3f  base %.3f\n' "$FULL" "$NOCHECK" "$BASE"
printf '%-28s %10s %12s\n' "phase" "seconds" "MiB/s"
printf '%-28s %10.3f %12s\n' "integrity check (Wine)" "$CHECK" "$(mibs "$CHECK")"
printf '%-28s %10.3f %12s\n' "zlib crc32 (native python)" "$NATIVE_CRC" "$(mibs "$NATIVE_CRC")"
printf '%-28s %10.3f %12s\n' "extraction (Wine)" "$EXTRACT" "$(mibs "$EXTRACT")"
printf '%-28s %10.3f %12s\n' "cp (native)" "$CP" "$(mibs "$CP")"
printf '%-28s %10.3f %12s\n' "dd bs=8192 (native)" "$DD" "$(mibs "$DD")"
printf 'ratios (time, Wine / native): check %s x crc32, extraction %s x cp, %s x dd bs=8192\n' \
  "$(ratio "$CHECK" "$NATIVE_CRC")" "$(ratio "$EXTRACT" "$CP")" "$(ratio "$EXTRACT" "$DD")"
