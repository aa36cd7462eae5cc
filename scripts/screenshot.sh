#!/bin/sh
# Opens a WAD in the Pellmar window on a virtual X display (Xvfb, or Qt's
# offscreen platform when Xvfb is missing) and saves a picture of the window.
#   scripts/screenshot.sh [FILE.wad] [OUT.png]
# Defaults: samples/demo.wad and docs/screenshot.png. PELLMAR names the
# program (default: build/qt/pellmar, then build-qt/qt/pellmar).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$root/docs/screenshot.png}
if [ $# -ge 1 ]; then
  wad=$1
else
  # Relative, so the picture shows no folder of this machine.
  cd "$root"
  wad=samples/demo.wad
fi
program=${PELLMAR:-}
if [ -z "$program" ]; then
  for candidate in "$root/build/qt/pellmar" "$root/build-qt/qt/pellmar"; do
    if [ -x "$candidate" ]; then program=$candidate; break; fi
  done
fi
if [ -z "$program" ] || [ ! -x "$program" ]; then
  echo "screenshot.sh: pellmar not built (run 'make build', or set PELLMAR)" >&2
  exit 1
fi
if [ ! -f "$wad" ]; then
  echo "screenshot.sh: no such WAD file: $wad" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
# The window saves its own picture once shown, then quits. PELLMAR_EXPAND
# picks the nodes opened for the picture ("" for the tree as loaded).
export PELLMAR_EXPAND="${PELLMAR_EXPAND-# Mesh Tree: |Mesh 0000|# Animations: |Animation 0000|~FrameRate: }"
export PELLMAR_SCREENSHOT="$out"
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1024x768x24" "$program" "$wad"
else
  # No Xvfb: Qt's offscreen platform draws the same window without a display.
  QT_QPA_PLATFORM=offscreen "$program" "$wad"
fi
echo "saved $out"
