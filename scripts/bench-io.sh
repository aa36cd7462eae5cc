#!/bin/sh
# Times a load followed by a save of a ~100 MB WAD against cp of the same
# file, side by side. The save flushes the file to disk before it replaces
# the target, so cp is also shown followed by a flush of its copy.
#   scripts/bench-io.sh [BUILD_DIR] [SCALE]     (defaults: build, 3 = 114 MB)
# Needs hyperfine; without it, runs a plain loop and prints medians.
set -eu
build=${1:-build}
scale=${2:-3}
io="$build/bench/pellmar_io_bench"
[ -x "$io" ] || { echo "missing $io: build the pellmar_io_bench target first" >&2; exit 1; }

dir=$(mktemp -d -t pellmar-io.XXXXXX)
trap 'rm -rf "$dir"' EXIT INT TERM
"$io" sample "$scale" "$dir/in.wad"
echo "input: $(wc -c <"$dir/in.wad") bytes (large sample, scale $scale)"

runs=${RUNS:-10}
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$dir/times.json" \
    -n cp "cp $dir/in.wad $dir/cp.wad" \
    -n "cp+sync" "sh -c 'cp $dir/in.wad $dir/cp.wad && sync $dir/cp.wad'" \
    -n "load+save" "$io copy $dir/in.wad $dir/out.wad"
  if command -v python3 >/dev/null 2>&1; then
    python3 - "$dir/times.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] * 1000 for x in json.load(open(sys.argv[1]))["results"]}
print("medians: " + ", ".join("%s %.0f ms" % kv for kv in r.items()))
print("load+save / cp = %.2f, load+save / cp+sync = %.2f" % (r["load+save"] / r["cp"], r["load+save"] / r["cp+sync"]))
PY
  fi
else
  median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
  time_ms() {
    i=0
    while [ $i -lt "$runs" ]; do
      start=$(date +%s%N); "$@"; end=$(date +%s%N)
      echo $(((end - start) / 1000000)); i=$((i + 1))
    done | median
  }
  cp_ms=$(time_ms cp "$dir/in.wad" "$dir/cp.wad")
  sync_ms=$(time_ms sh -c "cp '$dir/in.wad' '$dir/cp.wad' && sync '$dir/cp.wad'")
  io_ms=$(time_ms "$io" copy "$dir/in.wad" "$dir/out.wad")
  echo "median of $runs: cp ${cp_ms} ms, cp+sync ${sync_ms} ms, load+save ${io_ms} ms"
fi
cmp -s "$dir/in.wad" "$dir/out.wad" && echo "load+save output is identical to its input"
