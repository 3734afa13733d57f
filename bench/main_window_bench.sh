#!/usr/bin/env bash
# The main window's bars against the bare video area on a 1920 x 960
# dual-fisheye clip made like the bundled sample but long enough, and the
# processor time of the window showing the bundled photo.
# Usage: main_window_bench.sh [seconds of each measurement, default 8]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-8}
bin="$root/build/bin"
media="$root/build/bench-media"
mkdir -p "$media"
clip="$media/dual_1920x960_$((seconds + 6))s_audio.mp4"
[ -f "$clip" ] || "$bin/kuvo-scene" dual-video "$clip" --size 1920x960 --seconds $((seconds + 6))
photo="$root/build/samples/sample_dual.jpg"
[ -f "$photo" ] || "$bin/kuvo-scene" dual-photo "$photo"
# A private settings folder: the bench must not touch the user's.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
run=(env XDG_CONFIG_HOME="$config" KUVO_BENCH_SECONDS="$seconds" "$bin/main_window_bench" "$clip" "$photo")
if [ -n "${DISPLAY:-}" ]; then "${run[@]}"; else xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"; fi 2>/dev/null |
  grep -v '^\(in vout\|glRender\|Status\|Open a\)'
