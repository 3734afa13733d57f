#!/usr/bin/env bash
# The main window's bars against the bare video area on a 1920 x 960
# dual-fisheye clip made like the bundled sample but long enough, and the
# processor time of the window showing the bundled photo.
# Usage: main_window_bench.sh [seconds of each measurement, default 8]
set -euo pipefail
source "$(dirname "$0")/display_bench.sh"
seconds=${1:-8}
clip=$(bench_clip 1920x960 $((seconds + 6)))
photo="$root/build/samples/sample_dual.jpg"
[ -f "$photo" ] || "$bin/kuvo-scene" dual-photo "$photo"
# A private settings folder: the bench must not touch the user's.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
on_display env XDG_CONFIG_HOME="$config" KUVO_BENCH_SECONDS="$seconds" "$bin/main_window_bench" "$clip" "$photo"
