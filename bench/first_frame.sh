#!/usr/bin/env bash
# Start to first drawn frame of a 1920 x 960 and a 3840 x 1920 dual-fisheye
# clip (targets: under 0.6 s and under 0.9 s), opened by the program's window
# as `kuvo CLIP` does, under Xvfb with software OpenGL. Each run is a new
# process; the median of RUNS is printed, then one run taken step by step.
# The clips are made once into build/bench-media.
# Usage: bench/first_frame.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
bin="$build/bin"
media="$build/bench-media"
mkdir -p "$media"
clips=()
for size in 1920x960 3840x1920; do
  clip="$media/dual_${size}_4s_audio.mp4"
  [ -f "$clip" ] || "$bin/kuvo-scene" dual-video "$clip" --size "$size" --seconds 4 >/dev/null
  clips+=("$clip")
done

# Runs the bench with the monotonic clock of its start in KUVO_BENCH_T0_NS.
timed() {
  python3 - "$@" <<'PY'
import os, sys, time
os.environ["KUVO_BENCH_T0_NS"] = str(time.clock_gettime_ns(time.CLOCK_MONOTONIC))
os.execv(sys.argv[1], sys.argv[1:])
PY
}
. "$root/bench/timing.sh"

inner() {
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  for clip in "${clips[@]}"; do
    name=$(basename "$clip")
    for _ in $(seq "$runs"); do
      timed "$bin/first_frame_bench" window "$clip" 2>/dev/null | sed -n 's/^first frame \([0-9.]*\) ms$/\1/p'
    done >"$work/$name"
    printf '%-32s median %7.1f ms of %d runs (min %.1f, max %.1f)\n' "$name" "$(median <"$work/$name")" "$runs" \
      "$(sort -g "$work/$name" | head -1)" "$(sort -g "$work/$name" | tail -1)"
  done
  for clip in "${clips[@]}"; do
    echo "$(basename "$clip"), step by step:"
    timed "$bin/first_frame_bench" steps "$clip" 2>/dev/null | grep '^  '
  done
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export -f inner timed median
export bin runs work
clips_list=$(printf '%q ' "${clips[@]}")
if [ -n "${DISPLAY:-}" ]; then
  eval "clips=($clips_list)"; inner
else
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "clips=($clips_list); $(declare -f inner timed median); inner"
fi
