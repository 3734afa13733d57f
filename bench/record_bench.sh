#!/usr/bin/env bash
# Records 30 s (or $1 s) of a 1920 x 960 dual-fisheye clip with sound, made
# like the bundled sample but long enough, while it plays; and plays it once
# without recording. Prints the player's frame rate of both runs, frames
# recorded against the recording's rate, frames dropped and peak memory.
# Usage: record_bench.sh [seconds, default 30]
set -euo pipefail
source "$(dirname "$0")/display_bench.sh"
seconds=${1:-30}
clip=$(bench_clip 1920x960 $((seconds + 4)))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
on_display "$bin/record_bench" "$clip" "$seconds"
on_display "$bin/record_bench" "$clip" "$seconds" "$out/ScreenRecord_bench.mp4"
ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames,duration -of compact=p=0 "$out/ScreenRecord_bench.mp4"
