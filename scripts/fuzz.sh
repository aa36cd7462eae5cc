#!/bin/sh
# Runs every fuzz target, one after the other, for SECONDS seconds each.
# Usage: scripts/fuzz.sh [SECONDS] [BUILD_DIR] [TARGET...]
# The build folder must be configured with clang and -DPELLMAR_FUZZ=ON (see
# the Makefile's fuzz target). Corpora grow in BUILD_DIR/fuzz-corpus/<target>;
# crashes are written to BUILD_DIR/fuzz-crashes/.
set -eu
seconds=${1:-30}
build=${2:-build-fuzz}
[ $# -gt 2 ] && shift 2 || set --
targets=${*:-"FuzzWadPipeline FuzzFramesImport FuzzFieldEdit"}

seeds="$build/fuzz-seeds"
"$build/fuzz/pellmar_fuzz_seeds" "$seeds"
mkdir -p "$build/fuzz-crashes"

status=0
for t in $targets; do
  case $t in
    FuzzWadPipeline) seed=wad; max=16384 ;;
    FuzzFramesImport) seed=frames; max=16384 ;;
    FuzzFieldEdit) seed=field; max=64 ;;
    *) echo "unknown target $t" >&2; exit 2 ;;
  esac
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s"
  # Leaked memory on an early exit is not a fault of ours to chase here.
  if ! ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/$t" -max_total_time="$seconds" -max_len="$max" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz-crashes/$t-" \
      "$corpus" "$seeds/$seed"; then
    echo "!! $t found a fault; see $build/fuzz-crashes/" >&2
    status=1
  fi
done
exit $status
