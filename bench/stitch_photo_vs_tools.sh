#!/usr/bin/env bash
# Times kuvo-cli stitch-photo on one 3840 x 1920 dual-fisheye camera photo
# against (a) `djpeg IN | cjpeg -quality 90`, the two tools running at once
# as a pipe, which only decodes and re-encodes the photo: the floor for any
# stitcher; (b) the same two run one after the other through a PPM file, the
# older and kinder floor, shown for comparison; and (c) ffmpeg's v360 filter
# stitching the same photo. Prints the median of several runs of each, the
# ratios, and the peak memory of the stitch.
#
# Usage: bench/stitch_photo_vs_tools.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
cli=$build/bin/kuvo-cli
scene=$build/bin/kuvo-scene
fov=204  # the field of view of kuvo-scene's example camera
for tool in djpeg cjpeg ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (see scripts/packages.d/jpeg.txt)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=$build/bench-data/dual_3840.jpg
if [ ! -s "$photo" ]; then
  mkdir -p "$(dirname "$photo")"
  echo "rendering the 3840 x 1920 camera photo once (kept in $photo)"
  "$scene" dual-photo "$photo" --size 3840x1920 --model 4
fi

. "$root/bench/timing.sh"

# Cold: an empty map cache, so the maps are built (and stored); warm: the
# maps of this camera come from the cache, as for the second photo of a shoot.
kuvo_cmd="XDG_CACHE_HOME=$work/cache $cli stitch-photo $photo $work/kuvo.jpg --quality low"
warm_cmd="XDG_CACHE_HOME=$work/cache $cli stitch-photo $photo $work/kuvo.jpg --quality low"
floor_cmd="djpeg $photo | cjpeg -quality 90 >/dev/null"
sequential_cmd="djpeg -outfile $work/plain.ppm $photo && cjpeg -quality 90 -outfile $work/floor.jpg $work/plain.ppm"
v360_cmd="ffmpeg -nostdin -loglevel error -y -i $photo -vf v360=input=dfisheye:output=e:ih_fov=$fov:iv_fov=$fov -frames:v 1 -q:v 2 $work/v360.jpg"

# Interleave them so a busy machine slows all of them alike.
: >"$work/k"; : >"$work/w"; : >"$work/f"; : >"$work/s"; : >"$work/v"
for _ in $(seq "$runs"); do
  # The clean-up before each run is not timed: the floor has none.
  rm -rf "$work/cache" "$work/kuvo.jpg"
  seconds "$kuvo_cmd" >>"$work/k"
  rm -f "$work/kuvo.jpg"
  seconds "$warm_cmd" >>"$work/w"
  seconds "$floor_cmd" >>"$work/f"
  seconds "$sequential_cmd" >>"$work/s"
  seconds "$v360_cmd" >>"$work/v"
done
k=$(median <"$work/k"); w=$(median <"$work/w"); f=$(median <"$work/f"); s=$(median <"$work/s"); v=$(median <"$work/v")
rm -rf "$work/kuvo.jpg" "$work/cache"
peak=$( { XDG_CACHE_HOME=$work/cache /usr/bin/time -v $cli stitch-photo "$photo" "$work/kuvo.jpg" --quality low >/dev/null; } 2>&1 |
  awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}')

printf 'photo: %s (%s bytes), %s runs each, median wall-clock seconds\n' "$photo" "$(stat -c %s "$photo")" "$runs"
printf '  kuvo-cli stitch-photo, cold  %.3f s  (peak RSS %d MB, target < 150)\n' "$k" $((peak / 1024))
printf '  kuvo-cli stitch-photo, warm  %.3f s  (maps from the cache)\n' "$w"
printf '  djpeg | cjpeg -quality 90    %.3f s  (floor: a pipe, both at once)\n' "$f"
printf '  djpeg; cjpeg via PPM file    %.3f s  (sequential, for comparison)\n' "$s"
printf '  ffmpeg v360 dfisheye -> e    %.3f s\n' "$v"
printf '  cold / floor    = %.2f   (target <= 1.5)\n' "$(echo "$k / $f" | bc -l)"
printf '  warm / floor    = %.2f   (target <= 1.25)\n' "$(echo "$w / $f" | bc -l)"
printf '  v360 / stitch   = %.2f   (target >= 5)\n' "$(echo "$v / $k" | bc -l)"
