#!/usr/bin/env bash
# A paused 3840 x 1920 dual-fisheye clip and a still photo in the player
# window: processor time while nothing moves, and resident memory before,
# during and after the clip. Usage: idle_memory_bench.sh [seconds, default 8]
set -euo pipefail
source "$(dirname "$0")/display_bench.sh"
seconds=${1:-8}
clip=$(bench_clip 3840x1920 $((seconds + 8)))
photo=$(bench_photo)
on_display_private env KUVO_BENCH_SECONDS="$seconds" "$bin/idle_memory_bench" "$clip" "$photo"
