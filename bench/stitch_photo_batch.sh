#!/usr/bin/env bash
# Times `kuvo-cli stitch-photo --output-dir DIR IN...` on a shoot of 20
# different 3840 x 1920 photos of one camera (the scene turned 18 degrees
# further in each) against the floor for the same photos: `djpeg IN | cjpeg
# -quality 90 > /dev/null` for each photo, one pipe after the other, the two
# tools of each pipe running at once. The batch starts with an empty map
# cache, so its first photo pays for the maps, as a new camera's first shoot
# would. Prints the median of several runs of each, the ratio, and the
# batch's peak memory.
#
# Usage: bench/stitch_photo_batch.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
count=20
cli=$build/bin/kuvo-cli
scene=$build/bin/kuvo-scene
for tool in djpeg cjpeg bc /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (see scripts/packages.d/jpeg.txt)"; exit 1; }
done

shoot=$build/bench-data/shoot_3840
mkdir -p "$shoot"
photos=()
for i in $(seq 0 $((count - 1))); do
  photo=$(printf '%s/photo_%02d.jpg' "$shoot" "$i")
  if [ ! -s "$photo" ]; then
    echo "rendering camera photo $((i + 1)) of $count once (kept in $shoot)"
    "$scene" dual-photo "$photo" --size 3840x1920 --model 4 --yaw $((i * 18))
  fi
  photos+=("$photo")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$root/bench/timing.sh"

batch_cmd="XDG_CACHE_HOME=$work/cache $cli stitch-photo --quality low --output-dir $work/out ${photos[*]}"
floor_cmd="for p in ${photos[*]}; do djpeg \$p | cjpeg -quality 90 >/dev/null; done"

: >"$work/b"; : >"$work/f"
for _ in $(seq "$runs"); do
  # The clean-up before each run is not timed: the floor has none.
  rm -rf "$work/out" "$work/cache" && mkdir "$work/out"
  seconds "$batch_cmd" >>"$work/b"
  seconds "$floor_cmd" >>"$work/f"
done
b=$(median <"$work/b"); f=$(median <"$work/f")

rm -rf "$work/out" "$work/cache" && mkdir "$work/out"
peak=$( { XDG_CACHE_HOME=$work/cache /usr/bin/time -v "$cli" stitch-photo --quality low --output-dir "$work/out" "${photos[@]}" >/dev/null; } 2>&1 |
  awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}')
written=$(find "$work/out" -name '*.jpg' | wc -l)

printf '%d photos of one camera in %s, %s runs each, median wall-clock seconds\n' "$count" "$shoot" "$runs"
printf '  kuvo-cli stitch-photo --output-dir (cold cache)  %.3f s  (%d written, peak RSS %d MB)\n' "$b" "$written" $((peak / 1024))
printf '  %d x (djpeg | cjpeg -quality 90), in turn        %.3f s  (floor)\n' "$count" "$f"
printf '  batch / floors = %.2f   (target <= 1.15)\n' "$(echo "$b / $f" | bc -l)"
