#!/usr/bin/env bash
# The main window's bars against the bare video area on a 1920 x 960
# dual-fisheye clip made like the bundled sample but long enough, and the
# processor time of the window showing the bundled photo.
# Usage: main_window_bench.sh [seconds of each measurement, default 8]
set -euo pipefail
source "$(dirname "$0")/display_bench.sh"
seconds=${1:-8}
clip=$(bench_clip 1920x960 $((seconds + 6)))
photo=$(bench_photo)
on_display_private env KUVO_BENCH_SECONDS="$seconds" "$bin/main_window_bench" "$clip" "$photo"
