#!/usr/bin/env bash
# Sets up, builds, and runs the program on the bundled sample: the player
# window when there is a display, otherwise the command-line jobs on the
# same sample (probe it, stitch its photo, convert its video).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build
bin="$root/build/bin"
samples="$root/build/samples"
video="$samples/sample_dual.mp4"
photo="$samples/sample_dual.jpg"

if [ -n "${DISPLAY:-}" ] && [ -x "$bin/kuvo" ] && [ -f "$video" ]; then
  exec "$bin/kuvo" "$video"
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display; running the command-line jobs on the bundled sample instead"
fi

cli="$bin/kuvo-cli"
has() { "$cli" --help | grep -q "^  $1 "; }
out="$root/build/run-output"
mkdir -p "$out"
ran=0
if [ -f "$video" ] && has probe; then "$cli" probe "$video"; ran=1; fi
if [ -f "$photo" ] && has probe; then "$cli" probe "$photo"; ran=1; fi
if [ -f "$photo" ] && has stitch-photo; then
  "$cli" stitch-photo "$photo" "$out/sample_dual_stitched.jpg" && echo "stitched photo: $out/sample_dual_stitched.jpg"
  ran=1
fi
if [ -f "$video" ] && has convert; then "$cli" convert "$video" --output-dir "$out"; ran=1; fi
if [ "$ran" = 0 ]; then
  echo "run: built $(ls "$bin" | tr '\n' ' ')"
  echo "run: no bundled sample or command to run on it yet"
  "$cli" --help
fi
