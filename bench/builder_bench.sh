#!/bin/bash
# Time and peak memory of the builder for a large payload: builds an installer whose
# included files add up to PAYLOAD_MIB (default 300) MiB with the optimised builder (the
# one the README uses), then inspects and validates it, and prints each run's wall time
# and peak resident memory (getrusage of the child). The goal: peak memory below 64 MiB
# whatever the payload size.
#
# usage: bench/builder_bench.sh [PAYLOAD_MIB] [FILES]          (default 300 MiB in 6 files)
# env:   QLN_BUILD_ROOT (default build; the optimised builder is built in <root>/release,
#        the stub must exist in <root>/win32), BENCH_DIR (scratch, removed at the end),
#        BENCH_SANITIZED=1 also times the sanitizer tree's builder (<root>/native).
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO"
PAYLOAD_MIB="${1:-300}"
FILES="${2:-6}"
BUILD_ROOT="${QLN_BUILD_ROOT:-$REPO/build}"
STUB="$BUILD_ROOT/win32/bin/qlnlauncher.exe"
WORK="${BENCH_DIR:-$(mktemp -d /tmp/qln_builder_bench.XXXXXX)}"
trap 'rm -rf "$WORK"' EXIT

[ -f "$STUB" ] || { echo "missing $STUB (cmake --preset win32 && cmake --build build/win32)" >&2; exit 1; }
cmake --preset release -B "$BUILD_ROOT/release" >/dev/null
cmake --build "$BUILD_ROOT/release" --target qlnbuild >/dev/null
BUILDER="$BUILD_ROOT/release/builder/qlnbuild"

# ---- inputs: FILES files adding up to PAYLOAD_MIB MiB, in a directory included as a whole.
mkdir -p "$WORK/in/payload"
per_file=$((PAYLOAD_MIB / FILES))
last=$((PAYLOAD_MIB - per_file * (FILES - 1)))
echo "generating $PAYLOAD_MIB MiB of random data in $FILES files ($WORK)" >&2
for i in $(seq 1 "$FILES"); do
  size=$([ "$i" = "$FILES" ] && echo "$last" || echo "$per_file")
  head -c "${size}M" /dev/urandom >"$WORK/in/payload/part$i.bin"
done
cat >"$WORK/in/installer.toml" <<TOML
app_name = "Builder Bench"
main_class = "bench.Main"
[[files]]
name = "data"
source = "payload"
TOML
cat "$WORK"/in/payload/* >/dev/null  # page cache warm for every run

# measure LABEL COMMAND...: prints wall seconds and the peak resident memory of the
# command (the maximum resident set size the kernel reports for the child).
measure() {
  local label="$1"
  shift
  /usr/bin/python3 - "$label" "$@" <<'PY' || exit 1
import resource, subprocess, sys, time
label, command = sys.argv[1], sys.argv[2:]
start = time.monotonic()
result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
seconds = time.monotonic() - start
if result.returncode != 0:
    sys.exit("%s failed (%d): %s" % (label, result.returncode, result.stderr))
peak_mib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print("%-34s %8.2f s   peak %7.1f MiB" % (label, seconds, peak_mib))
PY
}

echo
echo "payload: $PAYLOAD_MIB MiB in $FILES files; builder: $BUILDER"
measure "build (optimised)" "$BUILDER" build --stub "$STUB" --config "$WORK/in/installer.toml" \
  --output "$WORK/setup.exe"
ls -l "$WORK/setup.exe" | awk '{printf "installer size: %d bytes\n", $5}'
measure "build again (replaces the file)" "$BUILDER" build --stub "$STUB" \
  --config "$WORK/in/installer.toml" --output "$WORK/setup.exe"
measure "inspect (CRC over the payload)" "$BUILDER" inspect "$WORK/setup.exe"
measure "validate" "$BUILDER" validate "$WORK/in/installer.toml"
measure "extract" "$BUILDER" extract "$WORK/setup.exe" --output "$WORK/extracted"
cmp <(cat "$WORK"/in/payload/*) <(cat "$WORK"/extracted/data/*) && echo "extracted files match"
if [ "${BENCH_SANITIZED:-0}" = 1 ] && [ -x "$BUILD_ROOT/native/builder/qlnbuild" ]; then
  measure "build (Debug, ASan/UBSan tree)" "$BUILD_ROOT/native/builder/qlnbuild" build \
    --stub "$STUB" --config "$WORK/in/installer.toml" --output "$WORK/setup-asan.exe"
fi
