#!/bin/bash
# Throughput of the integrity check and of the extraction of included files under Wine,
# side by side with the same bytes natively: zlib's crc32 in one call over an mmap of the
# installer (best of 3) and cp of the included files; and the launcher's peak memory for a
# tiny installer beside a large one.
#
# usage: bench/extract_bench.sh [FILES] [MIB_PER_FILE]     (default 8 files of 128 MiB)
# env:   QLN_BUILD_WIN32 (default build/win32), QLN_BUILDER (default the release builder,
#        else the sanitizer tree's), QLN_WINE_STATE (default build/wine),
#        BENCH_RUNS (default 3), BENCH_DIR (scratch).
#
# Method: the phases are timed inside the launcher: with QLN_PHASE_TIMES set it logs
# "phase time integrity-folding|integrity-table <us> us", "phase time extraction <us> us"
# and after each phase "phase memory <phase> private <KiB> KiB working set <KiB> KiB"
# (peak committed private bytes and peak working set so far). Whole-run times would add
# Wine's process start-up, which is larger than the phases' differences. Each figure is
# the best of BENCH_RUNS quiet runs (exit 83: no Java runtime) on a warm page cache; the
# extracted directory is deleted after every run so each run writes into a fresh one.

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FILES="${1:-8}"
MIB="${2:-128}"
RUNS="${BENCH_RUNS:-3}"
WIN32="${QLN_BUILD_WIN32:-$REPO/build/win32}"
export QLN_WINE_STATE="${QLN_WINE_STATE:-$REPO/build/wine}"
WIN32="$(realpath "$WIN32")"
STUB="$WIN32/bin/qlnlauncher.exe"
BUILDER="${QLN_BUILDER:-$REPO/build/release/builder/qlnbuild}"
[ -x "$BUILDER" ] || BUILDER="$REPO/build/native/builder/qlnbuild"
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
best() { sort -g | head -n 1; }

# One quiet run with phase times: prints "integrity_us extraction_us private_KiB ws_KiB
# path" from its log; checks the orderly exit and empties the temporary path.
phase_run() {
  local exe="$1"
  shift
  local rc=0 log
  env -u JAVA_HOME -u JDK_HOME -u TARROW_JAVA_HOME -u QUILLON_JAVA_HOME QLN_PHASE_TIMES=1 \
    wine "$exe" -create-qln-log -q "$@" </dev/null >/dev/null 2>&1 || rc=$?
  if [ "$rc" != 83 ]; then
    echo "unexpected exit code $rc from $exe $*" >&2
    exit 1
  fi
  log="$(ls "$TEMP_DIR"/qln_nlog_* 2>/dev/null | tail -n 1)"
  [ -n "$log" ] || { echo "no log from $exe" >&2; exit 1; }
  awk '
    /phase time integrity-/ { for (i = 1; i < NF; i++) if ($i ~ /^integrity-/) { path = $i; check = $(i + 1) } }
    /phase time extraction/ { for (i = 1; i < NF; i++) if ($i == "extraction") extract = $(i + 1) }
    /phase memory extraction/ { for (i = 1; i < NF; i++) { if ($i == "private") priv = $(i + 1); if ($i == "set") ws = $(i + 1) } }
    END { printf "%d %d %d %d %s\n", check, extract, priv, ws, (path == "" ? "-" : path) }
  ' "$log"
  rm -rf "${TEMP_DIR:?}"/*
}

echo "warming the page cache" >&2
phase_run "$WORK/big/setup.exe" >/dev/null
BIG_RUNS=()
for i in $(seq 1 "$RUNS"); do BIG_RUNS+=("$(phase_run "$WORK/big/setup.exe")"); done
SMALL_RUNS=()
for i in $(seq 1 "$RUNS"); do SMALL_RUNS+=("$(phase_run "$WORK/small/setup.exe")"); done
big_column() { printf '%s\n' "${BIG_RUNS[@]}" | awk -v c="$1" '{ print $c }'; }
small_column() { printf '%s\n' "${SMALL_RUNS[@]}" | awk -v c="$1" '{ print $c }'; }
CHECK=$(big_column 1 | best | awk '{ print $1 / 1e6 }')
EXTRACT=$(big_column 2 | best | awk '{ print $1 / 1e6 }')
CHECK_PATH=$(big_column 5 | head -n 1)
BIG_PRIVATE=$(big_column 3 | sort -g | tail -n 1)
BIG_WS=$(big_column 4 | sort -g | tail -n 1)
SMALL_PRIVATE=$(small_column 3 | sort -g | tail -n 1)
SMALL_WS=$(small_column 4 | sort -g | tail -n 1)
SETUP_BYTES=$(stat -c %s "$WORK/big/setup.exe")

# ---- native references on the same bytes ------------------------------------------------
# zlib's crc32 in one call over an mmap of the whole installer, best of 3 (the launcher
# checks the block, a few hundred KiB less than the file: compared per byte).
NATIVE_CRC=$(/usr/bin/python3 - "$WORK/big/setup.exe" <<'EOF'
import mmap, sys, time, zlib
with open(sys.argv[1], "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
    zlib.crc32(m)
    best = None
    for _ in range(3):
        start = time.perf_counter()
        zlib.crc32(m)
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
CP=$(printf '%s\n' "${CP_TIMES[@]}" | best)

# ---- report --------------------------------------------------------------------------
mibs() { echo "scale=1; $2 / 1048576 / $1" | bc -l; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }
CHECK_PER_BYTE=$(echo "$CHECK / $TOTAL_BYTES" | bc -l)
CRC_PER_BYTE=$(echo "$NATIVE_CRC / $SETUP_BYTES" | bc -l)

printf 'data: %d files, %d MiB in total; best of %d runs; load average %s\n' "$FILES" \
  $((TOTAL_BYTES / 1048576)) "$RUNS" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-42s %10s %10s\n' "phase" "seconds" "MiB/s"
printf '%-42s %10.3f %10s\n' "integrity check (Wine, $CHECK_PATH)" "$CHECK" "$(mibs "$CHECK" "$TOTAL_BYTES")"
printf '%-42s %10.3f %10s\n' "zlib crc32, one call on an mmap" "$NATIVE_CRC" "$(mibs "$NATIVE_CRC" "$SETUP_BYTES")"
printf '%-42s %10.3f %10s\n' "extraction (Wine)" "$EXTRACT" "$(mibs "$EXTRACT" "$TOTAL_BYTES")"
printf '%-42s %10.3f %10s\n' "cp (native)" "$CP" "$(mibs "$CP" "$TOTAL_BYTES")"
printf 'peak memory after extraction: tiny installer %s KiB private, %s KiB working set;\n' \
  "$SMALL_PRIVATE" "$SMALL_WS"
printf '  %d MiB installer %s KiB private, %s KiB working set (private difference %s KiB)\n' \
  $((TOTAL_BYTES / 1048576)) "$BIG_PRIVATE" "$BIG_WS" $((BIG_PRIVATE - SMALL_PRIVATE))
printf 'ratios (time per byte, Wine / native): check %s x zlib crc32, extraction %s x cp\n' \
  "$(ratio "$CHECK_PER_BYTE" "$CRC_PER_BYTE")" "$(ratio "$EXTRACT" "$CP")"
