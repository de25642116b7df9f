#!/bin/bash
# Extraction of a real runtime archive: the launcher's own code (UntarGz, through the
# benchmark driver qln_untar_bench.exe) under Wine, side by side with GNU "tar xzf" of the
# same archive natively; prints both times, their ratio and the driver's peak memory.
#
# usage: bench/jre_extract_bench.sh [RUNTIME_DIR]   (default /usr/lib/jvm/java-17-openjdk-amd64)
# env:   QLN_BUILD_WIN32 (default build/win32), QLN_WINE_STATE (default build/wine),
#        BENCH_RUNS (default 3), BENCH_DIR (scratch directory, default a new one in /tmp).
#
# The archive is made once per run of this script with "tar czf" (gzip level 6) from the
# runtime directory. Each figure is the median of BENCH_RUNS extractions into a fresh
# directory on a warm page cache; the native and the Wine extraction take turns. The Wine figure is the time the driver measures around
# UntarGz alone (Wine's own start-up excluded); the time of the whole Wine process is
# printed beside it. CPU times (user + system; tar's with its gzip child, the driver's from
# GetProcessTimes around UntarGz, the wineserver's share not counted) are printed too,
# since wall times on a busy machine vary with its load. Symbolic links in the tree are skipped by the launcher and created by
# tar; the comparison of the two results covers the regular files.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNTIME="${1:-/usr/lib/jvm/java-17-openjdk-amd64}"
RUNS="${BENCH_RUNS:-3}"
WIN32="$(realpath "${QLN_BUILD_WIN32:-$REPO/build/win32}")"
export QLN_WINE_STATE="${QLN_WINE_STATE:-$REPO/build/wine}"
DRIVER="$WIN32/bench/qln_untar_bench.exe"
WORK="${BENCH_DIR:-$(mktemp -d /tmp/qln_jre_bench.XXXXXX)}"
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT

[ -f "$DRIVER" ] || { echo "missing $DRIVER (build the win32 tree first)" >&2; exit 1; }
[ -d "$RUNTIME" ] || { echo "missing runtime directory $RUNTIME" >&2; exit 1; }

ARCHIVE="$WORK/jre.tar.gz"
echo "packing $RUNTIME into $ARCHIVE" >&2
tar czf "$ARCHIVE" -C "$RUNTIME" .
COMPRESSED=$(stat -c %s "$ARCHIVE")
UNCOMPRESSED=$(gzip -dc "$ARCHIVE" | wc -c)
REGULAR_FILES=$(tar tvzf "$ARCHIVE" | grep -c '^-' || true)
cat "$ARCHIVE" >/dev/null  # page cache

"$REPO/scripts/wine-session.sh" start </dev/null >/dev/null 2>&1 || true
source "$REPO/scripts/wine-env.sh"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
winpath() { echo "Z:$(echo "$1" | tr '/' '\\')"; }

# Regular files of a tree with their sizes, for the comparison of the two results.
regular_files() { (cd "$1" && find . -type f -printf '%P %s\n' | sort); }

NATIVE_TIMES=()
NATIVE_CPU=()
WINE_TIMES=()
WINE_CPU=()
WINE_WALL=()
PEAK=0
BASELINE=0
PRIVATE=0
field() { tr ' ' '\n' <<<"$2" | awk -F= -v key="$1" '$1 == key { print $2 }'; }

# One extraction by the launcher's code; prints the driver's line.
launcher_extract() {
  rm -rf "$WORK/wine"
  wine "$DRIVER" "$(winpath "$ARCHIVE")" "$(winpath "$WORK/wine")" </dev/null 2>/dev/null |
    tr -d '\r'
}

launcher_extract >/dev/null  # warms Wine up; not counted
# The two extractions alternate, so that a change of the machine's load hits both alike.
for i in $(seq 1 "$RUNS"); do
  rm -rf "$WORK/native" && mkdir "$WORK/native"
  start=$(now)
  # bash's time counts the CPU of tar and of its gzip child
  cpu=$( { TIMEFORMAT='%U %S'; time tar xzf "$ARCHIVE" -C "$WORK/native"; } 2>&1)
  end=$(now)
  NATIVE_TIMES+=("$(echo "$end - $start" | bc -l)")
  NATIVE_CPU+=("$(echo "${cpu% *} + ${cpu#* }" | bc -l)")

  start=$(now)
  line=$(launcher_extract)
  end=$(now)
  case "$line" in
    ok=1*) ;;
    *) echo "the launcher's extraction failed: $line" >&2; exit 1 ;;
  esac
  WINE_TIMES+=("$(field seconds "$line")")
  WINE_CPU+=("$(field cpu_seconds "$line")")
  WINE_WALL+=("$(echo "$end - $start" | bc -l)")
  [ "$(field peak_working_set_kib "$line")" -gt "$PEAK" ] && PEAK=$(field peak_working_set_kib "$line")
  BASELINE=$(field baseline_working_set_kib "$line")
  [ "$(field peak_private_kib "$line")" -gt "$PRIVATE" ] && PRIVATE=$(field peak_private_kib "$line")
done
NATIVE=$(printf '%s\n' "${NATIVE_TIMES[@]}" | median)
WINE_TIME=$(printf '%s\n' "${WINE_TIMES[@]}" | median)
WINE_PROCESS=$(printf '%s\n' "${WINE_WALL[@]}" | median)
NATIVE_CPU_MEDIAN=$(printf '%s\n' "${NATIVE_CPU[@]}" | median)
WINE_CPU_MEDIAN=$(printf '%s\n' "${WINE_CPU[@]}" | median)

if ! diff <(regular_files "$WORK/native") <(regular_files "$WORK/wine") >/dev/null; then
  echo "the two extractions differ in their regular files" >&2
  exit 1
fi

mibs() { echo "scale=1; $UNCOMPRESSED / 1048576 / $1" | bc -l; }
printf 'archive: %s, %.1f MiB compressed, %.1f MiB uncompressed, %d regular files\n' \
  "$RUNTIME" "$(echo "$COMPRESSED / 1048576" | bc -l)" "$(echo "$UNCOMPRESSED / 1048576" | bc -l)" \
  "$REGULAR_FILES"
printf 'medians of %d runs; both results hold the same regular files\n' "$RUNS"
printf '%-36s %8s %8s %8s\n' "" "wall s" "MiB/s" "CPU s"
printf '%-36s %8.3f %8s %8.3f\n' "GNU tar xzf (native, with gzip)" "$NATIVE" "$(mibs "$NATIVE")" \
  "$NATIVE_CPU_MEDIAN"
printf '%-36s %8.3f %8s %8.3f\n' "launcher UntarGz (Wine)" "$WINE_TIME" "$(mibs "$WINE_TIME")" \
  "$WINE_CPU_MEDIAN"
printf '%-36s %8.3f\n' "  whole Wine process of the driver" "$WINE_PROCESS"
printf 'ratio launcher / tar: %.2f wall time (whole Wine process: %.2f), %.2f CPU time\n' \
  "$(echo "$WINE_TIME / $NATIVE" | bc -l)" "$(echo "$WINE_PROCESS / $NATIVE" | bc -l)" \
  "$(echo "$WINE_CPU_MEDIAN / $NATIVE_CPU_MEDIAN" | bc -l)"
printf 'launcher peak memory: working set %d KiB (%d KiB before the extraction), private %d KiB\n' \
  "$PEAK" "$BASELINE" "$PRIVATE"
