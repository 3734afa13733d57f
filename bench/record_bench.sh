#!/usr/bin/env bash
# Records 30 s (or $1 s) of a 1920 x 960 dual-fisheye clip with sound, made
# like the bundled sample but long enough, while it plays; and plays it once
# without recording. Prints the player's frame rate of both runs, frames
# recorded against the recording's rate, frames dropped and peak memory.
# Usage: record_bench.sh [seconds, default 30]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
bin="$root/build/bin"
media="$root/build/bench-media"
mkdir -p "$media"
clip="$media/dual_1920x960_$((seconds + 4))s_audio.mp4"
[ -f "$clip" ] || "$bin/kuvo-scene" dual-video "$clip" --size 1920x960 --seconds $((seconds + 4))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; fi 2>/dev/null |
    grep -v '^\(in vout\|glRender\|Status\|Open a\|screen record\)'
}
run "$bin/record_bench" "$clip" "$seconds"
run "$bin/record_bench" "$clip" "$seconds" "$out/ScreenRecord_bench.mp4"
ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames,duration -of compact=p=0 "$out/ScreenRecord_bench.mp4"
