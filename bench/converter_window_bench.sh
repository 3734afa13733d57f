#!/usr/bin/env bash
# The same Medium job from the converter window (preview paused) and from
# kuvo-cli convert, on one 3840 x 1920, 30 fps, 10 s dual-fisheye clip,
# alternated so both run warm; prints each time and the ratio of the best.
# Needs an X server (run under xvfb-run). Usage: bench/converter_window_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-2}
bin=$build/bin
data=$build/bench-data
mkdir -p "$data/window-out"
clip=$data/dual_3840x1920_30fps_10s.mp4
[ -f "$clip" ] || "$bin/convert_bench" make-clip "$clip" 10

best_cli=999999
best_window=999999
for i in $(seq "$runs"); do
  rm -f "$data"/window-out/*
  start=$(date +%s.%N)
  "$bin/kuvo-cli" convert "$clip" --output-dir "$data/window-out/" --quality medium >/dev/null 2>&1
  cli=$(echo "$(date +%s.%N) - $start" | bc -l)
  rm -f "$data"/window-out/*
  window=$("$bin/converter_window_bench" "$clip" "$data/window-out/" medium 2>/dev/null | tail -1 | cut -d' ' -f1)
  printf 'run %d: kuvo-cli convert %6.2f s   converter window %6.2f s\n' "$i" "$cli" "$window"
  best_cli=$(echo "if ($cli < $best_cli) $cli else $best_cli" | bc -l)
  best_window=$(echo "if ($window < $best_window) $window else $best_window" | bc -l)
done
rm -rf "$data/window-out"
printf 'best: kuvo-cli %.2f s, window %.2f s, window / cli = %.3f (goal <= 1.05)\n' "$best_cli" "$best_window" \
  "$(echo "$best_window / $best_cli" | bc -l)"
