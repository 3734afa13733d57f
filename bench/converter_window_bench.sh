#!/usr/bin/env bash
# The same Medium job from the converter window (preview paused) and from
# kuvo-cli convert, on one 3840 x 1920, 30 fps, 10 s dual-fisheye clip,
# alternated so both run warm. Prints each run's wall time (the window's from
# its Start click to the finish message) and the processes' CPU time (user +
# system, which a loaded machine disturbs less), then the ratios of the best.
# Needs an X server (run under xvfb-run). Usage: bench/converter_window_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-2}
bin=$build/bin
data=$build/bench-data
out=$data/window-out
mkdir -p "$out"
clip=$data/dual_3840x1920_30fps_10s.mp4
[ -f "$clip" ] || "$bin/convert_bench" make-clip "$clip" 10

min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
best_cli=999999 best_window=999999 best_cli_cpu=999999 best_window_cpu=999999
for i in $(seq "$runs"); do
  rm -f "$out"/*
  /usr/bin/time -f "%e %U %S" -o "$data/time.txt" "$bin/kuvo-cli" convert "$clip" --output-dir "$out/" \
    --quality medium >/dev/null 2>&1
  read -r cli u s <"$data/time.txt"
  cli_cpu=$(echo "$u + $s" | bc -l)
  rm -f "$out"/*
  window=$(/usr/bin/time -f "%e %U %S" -o "$data/time.txt" "$bin/converter_window_bench" "$clip" "$out/" medium \
    2>/dev/null | awk '/^window-job-seconds/ {print $2}')
  read -r _ u s <"$data/time.txt"
  window_cpu=$(echo "$u + $s" | bc -l)
  printf 'run %d: kuvo-cli convert %6.2f s (cpu %6.2f s)   converter window %6.2f s (cpu %6.2f s, whole process)\n' \
    "$i" "$cli" "$cli_cpu" "$window" "$window_cpu"
  best_cli=$(min "$cli" "$best_cli"); best_window=$(min "$window" "$best_window")
  best_cli_cpu=$(min "$cli_cpu" "$best_cli_cpu"); best_window_cpu=$(min "$window_cpu" "$best_window_cpu")
done
rm -rf "$out" "$data/time.txt"
printf 'best wall: kuvo-cli %.2f s, window %.2f s, window / cli = %.3f (goal <= 1.05)\n' "$best_cli" "$best_window" \
  "$(echo "$best_window / $best_cli" | bc -l)"
printf 'best cpu:  kuvo-cli %.2f s, window %.2f s, window / cli = %.3f\n' "$best_cli_cpu" "$best_window_cpu" \
  "$(echo "$best_window_cpu / $best_cli_cpu" | bc -l)"
