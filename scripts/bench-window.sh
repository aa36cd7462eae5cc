#!/bin/sh
# Times the desktop window on Qt's offscreen platform with the large sample at
# scale 1 (full mode: one movable, no static meshes):
#  1. start to the first painted tree of the loaded file, as the window itself
#     reports it (PELLMAR_TIME_TO_TREE), and the whole run start to quit;
#  2. when pellmar_window_bench was built (qt/bench/), the whole tree
#     expanded and scrolled from top to bottom, with the longest pause.
#   scripts/bench-window.sh [BUILD_DIR] [RUNS]     (defaults: build, 5)
set -eu
build=${1:-build}
runs=${2:-5}
window="$build/qt/pellmar"
io="$build/bench/pellmar_io_bench"
scroll="$build/qt/pellmar_window_bench"
[ -x "$window" ] || { echo "missing $window: build with Qt 6 (target pellmar)" >&2; exit 1; }
[ -x "$io" ] || { echo "missing $io: build the pellmar_io_bench target" >&2; exit 1; }

dir=$(mktemp -d -t pellmar-window.XXXXXX)
trap 'rm -rf "$dir"' EXIT INT TERM
"$io" sample 1 "$dir/large-1.wad"
export QT_QPA_PLATFORM=offscreen

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# The window prints "first painted tree after N ms (M nodes)" and quits.
i=0
: >"$dir/paint" ; : >"$dir/wall"
while [ $i -lt "$runs" ]; do
  start=$(date +%s%N)
  line=$(PELLMAR_TIME_TO_TREE=1 "$window" "$dir/large-1.wad" 2>/dev/null | grep 'first painted tree' || true)
  end=$(date +%s%N)
  [ -n "$line" ] || { echo "the window printed no paint time" >&2; exit 1; }
  echo "$line" | sed 's/.*after \([0-9]*\) ms.*/\1/' >>"$dir/paint"
  echo $(((end - start) / 1000000)) >>"$dir/wall"
  nodes=$(echo "$line" | sed 's/.*(\([0-9]*\) nodes).*/\1/')
  i=$((i + 1))
done
echo "window, large sample scale 1 ($nodes nodes), median of $runs runs:"
echo "  start to first painted tree: $(median <"$dir/paint") ms"
echo "  start to quit (process wall time): $(median <"$dir/wall") ms"

if [ -x "$scroll" ]; then
  "$scroll" "$dir/large-1.wad"
else
  echo "  scrolling: $scroll not built (needs Qt 6 in the build)"
fi
