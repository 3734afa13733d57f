#!/usr/bin/env bash
# The conversion library against ffmpeg on one 3840 x 1920, 30 fps, 10 s
# dual-fisheye clip (made once by convert_bench, kept in BUILD/bench-data),
# each measured in the same run, printed as seconds, peak memory and ratios:
#   stitch only (decode + stitch, nothing encoded)  vs  ffmpeg decoding alone
#                                                    and ffmpeg's v360 bilinear
#   the Medium job end to end (kuvo-cli convert)     vs  ffmpeg's v360 chain
#                                                    and ffmpeg decode + encode
#                                                        with no remap
# Usage: bench/convert_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
data=$build/bench-data
mkdir -p "$data"
clip=$data/dual_3840x1920_30fps_10s.mp4
fov=204  # the clip's lens field of view; ffmpeg takes 0 unless told
[ -f "$clip" ] || "$bin/convert_bench" make-clip "$clip" 10

medium="-b:v 10000k -profile:v main -preset veryfast -refs 2 -bf 1"
v360="v360=input=dfisheye:output=e:ih_fov=$fov:iv_fov=$fov"

declare -A secs mem core
measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$data/time.txt" "$@" >/dev/null 2>"$data/$name.log" || {
    echo "$name failed, see $data/$name.log" >&2
    exit 1
  }
  local user sys
  read -r secs[$name] mem[$name] user sys <"$data/time.txt"
  core[$name]=$(echo "$user + $sys" | bc -l)
  # Core time (user + system CPU) is disturbed less than wall time when
  # other work shares the machine.
  printf '%-22s %7.2f s %8.0f MB %7.2f core-s\n' "$name" "${secs[$name]}" "$(echo "${mem[$name]} / 1024" | bc -l)" \
    "${core[$name]}"
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

rm -f "$data"/*_kuvo_*.mp4 "$data"/ff_*.mp4
measure ffmpeg_decode ffmpeg -v error -threads 2 -i "$clip" -f null -
measure kuvo_stitch_only "$bin/convert_bench" stitch-only "$clip"
measure ffmpeg_v360_null ffmpeg -v error -threads 2 -i "$clip" -vf "$v360" -f null -
measure kuvo_medium "$bin/kuvo-cli" convert "$clip" --output-dir "$data/" --quality medium
# shellcheck disable=SC2086
measure ffmpeg_v360_medium ffmpeg -v error -y -i "$clip" -vf "$v360" $medium -c:a copy "$data/ff_v360.mp4"
# shellcheck disable=SC2086
measure ffmpeg_plain_medium ffmpeg -v error -y -i "$clip" $medium -c:a copy "$data/ff_plain.mp4"

echo
echo "stitch only / ffmpeg decode:          $(ratio "${secs[kuvo_stitch_only]}" "${secs[ffmpeg_decode]}")  (goal <= 1.15)"
echo "ffmpeg v360 null / ffmpeg decode:     $(ratio "${secs[ffmpeg_v360_null]}" "${secs[ffmpeg_decode]}")"
echo "Medium job / ffmpeg v360 chain:       $(ratio "${secs[kuvo_medium]}" "${secs[ffmpeg_v360_medium]}")  (goal <= 0.75)"
echo "Medium job / ffmpeg without remap:    $(ratio "${secs[kuvo_medium]}" "${secs[ffmpeg_plain_medium]}")  (goal <= 1.08)"
echo "core stitch only / ffmpeg decode:     $(ratio "${core[kuvo_stitch_only]}" "${core[ffmpeg_decode]}")"
echo "core Medium job / without remap:      $(ratio "${core[kuvo_medium]}" "${core[ffmpeg_plain_medium]}")"
echo "load average at the end:              $(cut -d' ' -f1-3 /proc/loadavg)"
echo "memory stitch only / v360 null:       $(ratio "${mem[kuvo_stitch_only]}" "${mem[ffmpeg_v360_null]}")  (goal <= 0.5)"
echo "memory Medium job / v360 chain:       $(ratio "${mem[kuvo_medium]}" "${mem[ffmpeg_v360_medium]}")  (goal <= 0.5)"
rm -f "$data"/*_kuvo_*.mp4 "$data"/ff_*.mp4
