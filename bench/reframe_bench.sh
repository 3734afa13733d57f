#!/usr/bin/env bash
# kuvo-cli reframe against ffmpeg on the 3840 x 1920, 30 fps, 10 s
# dual-fisheye benchmark clip (made once by convert_bench, kept in
# BUILD/bench-data), all measured in one run, printed as seconds, core
# seconds, peak memory, frames per second and ratios. Both sides draw the
# same view at 1920 x 1080 with the same encoder settings (Medium), so their
# encoders get pictures of the same detail and motion:
#   a held view (one key)      vs  ffmpeg's v360 flat output at that view
#   a turning view (three keys) vs  v360 following the same path: sendcmd
#                                   gives it the view of every frame, the
#                                   only way ffmpeg turns a view (it rebuilds
#                                   its maps at each command, so this runs
#                                   on the first 2 s only)
#   both                       vs  ffmpeg decoding, scaling to 1920 x 1080 and
#                                   encoding alike, no remap (a still picture:
#                                   the least an encoder can be given)
# and where the time goes: decode + reframe with nothing encoded against
# ffmpeg decoding alone, and ffmpeg re-encoding each output with the same
# settings, which is what each picture costs an encoder (a turning view
# costs it about twice a held one: every block moves).
# Usage: bench/reframe_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
data=$build/bench-data
mkdir -p "$data"
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
clip=$(bench_clip "$bin" "$data")
lens_fov=204  # the clip's lens field of view; ffmpeg takes 0 unless told
frames=300
fps=30
short=2  # seconds of the turning comparison

# A field of view of 55 in the player's camera has, in the middle of the
# picture, the scale of v360's flat view 90 degrees across.
fov=55
held="0,0,0,$fov"
# The view turns round the front and back and looks up and down: every
# frame a new lattice.
path=$data/reframe_path.json
cat >"$path" <<JSON
{"version": 1, "mode": "tile", "keys": [
  {"time": 0, "yaw": 270, "pitch": 0, "fov": $fov},
  {"time": 4, "yaw": 0, "pitch": 20, "fov": $fov},
  {"time": 10, "yaw": 180, "pitch": -10, "fov": $fov}]}
JSON
commands=$data/reframe_v360_commands.txt
"$bin/convert_bench" v360-commands "$path" "$fps" "$((short * fps))" >"$commands"
# What kuvo-cli reframe --quality medium gives x264 at 1920 x 1080 (the
# option strings in both outputs' SEI are the same).
medium="-c:v libx264 -b:v 6220k -profile:v main -preset veryfast -refs 2 -bf 1"
# v360's yaw 0 is the player's yaw 90 (convert_bench v360-commands).
v360="v360=input=dfisheye:output=flat:ih_fov=$lens_fov:iv_fov=$lens_fov:h_fov=90:v_fov=58.72:w=1920:h=1080"
v360="$v360:interp=linear:yaw=-90:pitch=0"

declare -A secs mem core
fps_of() { printf '%.1f' "$(echo "$2 / ${secs[$1]}" | bc -l)"; }
minus() { echo "${core[$1]} - ${core[$2]}" | bc -l; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
rm -f "$data"/reframe_*.mp4 "$data"/ff_*.mp4
measure ffmpeg_decode ffmpeg -v error -i "$clip" -f null -
measure kuvo_reframe_only "$bin/convert_bench" reframe-only "$clip" "$path" 1920x1080
measure kuvo_held "$bin/kuvo-cli" reframe "$clip" "$data/reframe_held.mp4" --key "$held" \
  --size 1920x1080 --quality medium
# shellcheck disable=SC2086
measure ffmpeg_v360_held ffmpeg -v error -y -i "$clip" -vf "$v360" $medium -c:a copy "$data/ff_v360_held.mp4"
measure kuvo_turning "$bin/kuvo-cli" reframe "$clip" "$data/reframe_turning.mp4" --path "$path" \
  --size 1920x1080 --quality medium
measure kuvo_turning_short "$bin/kuvo-cli" reframe "$clip" "$data/reframe_turning_short.mp4" --path "$path" \
  --size 1920x1080 --quality medium --end "$short"
# shellcheck disable=SC2086
measure ffmpeg_v360_turning_short ffmpeg -v error -y -i "$clip" -t "$short" -vf "sendcmd=f=$commands,$v360" \
  $medium -c:a copy "$data/ff_v360_turning_short.mp4"
# shellcheck disable=SC2086
measure ffmpeg_scale ffmpeg -v error -y -i "$clip" -vf scale=1920:1080:flags=bilinear $medium -c:a copy \
  "$data/ff_scale.mp4"
for picture in reframe_held ff_v360_held reframe_turning; do
  measure "decode_$picture" ffmpeg -v error -i "$data/$picture.mp4" -f null -
  # shellcheck disable=SC2086
  measure "reencode_$picture" ffmpeg -v error -y -i "$data/$picture.mp4" $medium -an "$data/ff_re_$picture.mp4"
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

peak=${mem[kuvo_held]}
[ "${mem[kuvo_turning]}" -gt "$peak" ] && peak=${mem[kuvo_turning]}
echo
echo "frames per second: held $(fps_of kuvo_held $frames), turning $(fps_of kuvo_turning $frames)," \
  "v360 held $(fps_of ffmpeg_v360_held $frames), v360 turning $(fps_of ffmpeg_v360_turning_short $((short * fps)))," \
  "scale $(fps_of ffmpeg_scale $frames)"
echo "reframe only / ffmpeg decode:        $(ratio "${secs[kuvo_reframe_only]}" "${secs[ffmpeg_decode]}")"
echo "reframe cost per frame:              $(echo "scale=2; $(minus kuvo_reframe_only ffmpeg_decode) * 1000 / $frames" | bc -l) ms of core time beyond decoding (turning)"
echo "held reframe / v360 held:            $(ratio "${secs[kuvo_held]}" "${secs[ffmpeg_v360_held]}")  (goal <= 0.7)"
echo "turning reframe / v360 turning ($short s): $(ratio "${secs[kuvo_turning_short]}" "${secs[ffmpeg_v360_turning_short]}")  (goal <= 0.7)"
echo "held reframe / ffmpeg scale only:    $(ratio "${secs[kuvo_held]}" "${secs[ffmpeg_scale]}")  (goal <= 1.15)"
echo "turning reframe / ffmpeg scale only: $(ratio "${secs[kuvo_turning]}" "${secs[ffmpeg_scale]}")  (goal <= 1.15)"
echo "core held / v360 held:               $(ratio "${core[kuvo_held]}" "${core[ffmpeg_v360_held]}")"
echo "core turning / v360 turning ($short s):  $(ratio "${core[kuvo_turning_short]}" "${core[ffmpeg_v360_turning_short]}")"
echo "core held / scale only:              $(ratio "${core[kuvo_held]}" "${core[ffmpeg_scale]}")"
echo "core turning / scale only:           $(ratio "${core[kuvo_turning]}" "${core[ffmpeg_scale]}")"
echo "peak memory reframe:                 $(echo "$peak / 1024" | bc) MB  (goal < 500)"
echo "encoding, core-s (ffmpeg re-encoding each picture with the same settings):"
echo "  our held view:                     $(minus reencode_reframe_held decode_reframe_held)"
echo "  v360's held view:                  $(minus reencode_ff_v360_held decode_ff_v360_held)"
echo "  our turning view:                  $(minus reencode_reframe_turning decode_reframe_turning)"
echo "  ours in the turning job:           $(minus kuvo_turning kuvo_reframe_only)"
echo "  the scaled unstitched frame:       $(minus ffmpeg_scale ffmpeg_decode)  (scaling included)"
echo "the floor, ffmpeg decoding the clip and encoding our held picture: $(echo "${core[ffmpeg_decode]} + $(minus reencode_reframe_held decode_reframe_held)" | bc -l) core-s" \
  "= $(ratio "$(echo "${core[ffmpeg_decode]} + $(minus reencode_reframe_held decode_reframe_held)" | bc -l)" "${core[ffmpeg_v360_held]}") of v360 held"
rm -f "$data"/reframe_*.mp4 "$data"/ff_*.mp4
