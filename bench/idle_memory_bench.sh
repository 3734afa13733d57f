#!/usr/bin/env bash
# A paused 3840 x 1920 dual-fisheye clip and a still photo in the player
# window: processor time while nothing moves, and resident memory before,
# during and after the clip. Usage: idle_memory_bench.sh [seconds, default 8]
set -euo pipefail
source "$(dirname "$0")/display_bench.sh"
seconds=${1:-8}
clip=$(bench_clip 3840x1920 $((seconds + 8)))
photo="$root/build/samples/sample_dual.jpg"
[ -f "$photo" ] || "$bin/kuvo-scene" dual-photo "$photo"
# A private settings folder: the bench must not touch the user's.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
on_display env XDG_CONFIG_HOME="$config" KUVO_BENCH_SECONDS="$seconds" "$bin/idle_memory_bench" "$clip" "$photo"
