#!/usr/bin/env bash
# Plays 1920 x 960 and 3840 x 1920 dual-fisheye clips of the test scene
# through the player's frame path and through the engine alone, and prints
# frames per second of both. The clips are made once into build/bench-media.
# Usage: bench_frame_path.sh [seconds of each clip, default 4]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-4}
bin="$root/build/bin"
media="$root/build/bench-media"
mkdir -p "$media"
for size in 1920x960 3840x1920; do
  clip="$media/dual_${size}_${seconds}s.mp4"
  [ -f "$clip" ] || "$bin/kuvo-scene" dual-video "$clip" --size "$size" --seconds "$seconds" --no-audio
done
run=("$bin/frame_path_bench" "$media/dual_1920x960_${seconds}s.mp4" "$media/dual_3840x1920_${seconds}s.mp4")
if [ -n "${DISPLAY:-}" ]; then
  "${run[@]}"
else
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
fi 2>/dev/null | grep -v '^\(in vout\|glRender\|Status\|Open a\)'
