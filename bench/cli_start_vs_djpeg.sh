#!/usr/bin/env bash
# Times how long kuvo-cli takes to start and answer, against the floor for
# starting any process that links libjpeg: `djpeg -version`. Runs
# `kuvo-cli --help` and `kuvo-cli probe PHOTO` interleaved with the floor,
# prints the median wall-clock milliseconds of each and the libraries each
# executable loads.
#
# Usage: bench/cli_start_vs_djpeg.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-31}
cli=$build/bin/kuvo-cli
photo=$build/bench-data/dual_3840.jpg
if [ ! -s "$photo" ]; then
  mkdir -p "$(dirname "$photo")"
  "$build/bin/kuvo-scene" dual-photo "$photo" --size 3840x1920 --model 4
fi

# Milliseconds of one run, measured inside one process so no extra shell
# start is counted.
ms() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
t = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print((time.perf_counter() - t) * 1000)
PY
}
. "$root/bench/timing.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for _ in $(seq "$runs"); do
  ms djpeg -version >>"$work/floor"
  ms "$cli" --help >>"$work/help"
  ms "$cli" probe "$photo" >>"$work/probe"
done
f=$(median <"$work/floor"); h=$(median <"$work/help"); p=$(median <"$work/probe")
printf '%s runs each, median wall-clock milliseconds\n' "$runs"
printf '  djpeg -version             %6.1f ms  (floor, %d libraries)\n' "$f" "$(ldd "$(command -v djpeg)" | wc -l)"
printf '  kuvo-cli --help            %6.1f ms  (target < 10; %d libraries)\n' "$h" "$(ldd "$cli" | wc -l)"
printf '  kuvo-cli probe PHOTO       %6.1f ms  (target < 20)\n' "$p"
printf '  help / floor = %.2f   probe / floor = %.2f\n' "$(echo "$h / $f" | bc -l)" "$(echo "$p / $f" | bc -l)"
