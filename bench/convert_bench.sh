#!/usr/bin/env bash
# The conversion library against ffmpeg on one 3840 x 1920, 30 fps, 10 s
# dual-fisheye clip (made once by convert_bench, kept in BUILD/bench-data),
# each measured in the same run, printed as seconds, core seconds, peak
# memory and ratios:
#   stitch only (decode + stitch, nothing encoded)  vs  ffmpeg decoding alone
#                                                    and ffmpeg's v360 bilinear
#   the Medium job end to end (kuvo-cli convert)     vs  ffmpeg's v360 chain
#                                                    and ffmpeg decode + encode
#                                                        with no remap
# and where the encoder's time goes: ffmpeg re-encodes the job's own output
# with the same settings, so its encoder works on the same picture as ours
# (a panorama has detail everywhere; the unstitched frame has black corners
# round its two circles and costs the encoder less).
# Usage: bench/convert_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
data=$build/bench-data
mkdir -p "$data"
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
clip=$(bench_clip "$bin" "$data")
fov=204  # the clip's lens field of view; ffmpeg takes 0 unless told

# What kuvo-cli convert --quality medium gives x264 for this clip (the
# option strings in both outputs' SEI are the same: threads=3,
# lookahead_threads=1, sliced_threads=0, rc=abr, bitrate=10000).
medium="-c:v libx264 -b:v 10000k -profile:v main -preset veryfast -refs 2 -bf 1"
v360="v360=input=dfisheye:output=e:ih_fov=$fov:iv_fov=$fov"

declare -A secs mem core
rm -f "$data"/*_kuvo_*.mp4 "$data"/ff_*.mp4
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
measure ffmpeg_decode ffmpeg -v error -i "$clip" -f null -
measure kuvo_stitch_only "$bin/convert_bench" stitch-only "$clip"
measure ffmpeg_v360_null ffmpeg -v error -i "$clip" -vf "$v360" -f null -
measure kuvo_medium "$bin/kuvo-cli" convert "$clip" --output-dir "$data/" --quality medium
# shellcheck disable=SC2086
measure ffmpeg_v360_medium ffmpeg -v error -y -i "$clip" -vf "$v360" $medium -c:a copy "$data/ff_v360.mp4"
# shellcheck disable=SC2086
measure ffmpeg_plain_medium ffmpeg -v error -y -i "$clip" $medium -c:a copy "$data/ff_plain.mp4"
ours=$(ls "$data"/*_kuvo_0.mp4)
measure ffmpeg_decode_ours ffmpeg -v error -i "$ours" -f null -
# shellcheck disable=SC2086
measure ffmpeg_reencode_ours ffmpeg -v error -y -i "$ours" $medium -an "$data/ff_reencoded.mp4"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "stitch only / ffmpeg decode:          $(ratio "${secs[kuvo_stitch_only]}" "${secs[ffmpeg_decode]}")  (goal <= 1.15)"
echo "ffmpeg v360 null / ffmpeg decode:     $(ratio "${secs[ffmpeg_v360_null]}" "${secs[ffmpeg_decode]}")"
echo "Medium job / ffmpeg v360 chain:       $(ratio "${secs[kuvo_medium]}" "${secs[ffmpeg_v360_medium]}")  (goal <= 0.75)"
echo "Medium job / ffmpeg without remap:    $(ratio "${secs[kuvo_medium]}" "${secs[ffmpeg_plain_medium]}")  (goal <= 1.08)"
echo "core stitch only / ffmpeg decode:     $(ratio "${core[kuvo_stitch_only]}" "${core[ffmpeg_decode]}")"
echo "core Medium job / without remap:      $(ratio "${core[kuvo_medium]}" "${core[ffmpeg_plain_medium]}")"
echo "core Medium job / v360 chain:         $(ratio "${core[kuvo_medium]}" "${core[ffmpeg_v360_medium]}")"
echo "memory stitch only / v360 null:       $(ratio "${mem[kuvo_stitch_only]}" "${mem[ffmpeg_v360_null]}")  (goal <= 0.5)"
echo "memory Medium job / v360 chain:       $(ratio "${mem[kuvo_medium]}" "${mem[ffmpeg_v360_medium]}")  (goal <= 0.5)"
echo "encoding, core-s: ours in the job     $(echo "${core[kuvo_medium]} - ${core[kuvo_stitch_only]}" | bc -l)"
echo "  ffmpeg, same picture (our output):  $(echo "${core[ffmpeg_reencode_ours]} - ${core[ffmpeg_decode_ours]}" | bc -l)"
echo "  ffmpeg, the unstitched frame:       $(echo "${core[ffmpeg_plain_medium]} - ${core[ffmpeg_decode]}" | bc -l)"
rm -f "$data"/*_kuvo_*.mp4 "$data"/ff_*.mp4
