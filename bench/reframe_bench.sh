#!/usr/bin/env bash
# kuvo-cli reframe against ffmpeg on the 3840 x 1920, 30 fps, 10 s
# dual-fisheye benchmark clip (made once by convert_bench, kept in
# BUILD/bench-data), all measured in one run, printed as seconds, core
# seconds, peak memory, frames per second and ratios:
#   decode + reframe, nothing encoded        vs  ffmpeg decoding alone
#   the Medium 1920 x 1080 reframe end to end vs  ffmpeg's v360 with flat output
#                                                at the same size and encoder
#                                                settings (one fixed view: v360
#                                                takes no keyframes)
#                                            and  ffmpeg decoding, scaling to
#                                                1920 x 1080 and encoding alike,
#                                                no remap
# and where the encoder's time goes: ffmpeg re-encodes the reframed output
# with the same settings, so its encoder works on the same picture as ours
# (a view has detail everywhere; the scaled-down unstitched frame has black
# corners and costs the encoder less).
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
fov=204  # the clip's lens field of view; ffmpeg takes 0 unless told
frames=300

# The view turns round the front and back and looks up: every frame a new lattice.
path=$data/reframe_path.json
cat >"$path" <<'JSON'
{"version": 1, "mode": "tile", "keys": [
  {"time": 0, "yaw": 270, "pitch": 0, "fov": 90},
  {"time": 4, "yaw": 0, "pitch": 20, "fov": 70},
  {"time": 10, "yaw": 180, "pitch": -10, "fov": 90}]}
JSON
# What kuvo-cli reframe --quality medium gives x264 at 1920 x 1080 (the
# option strings in both outputs' SEI are the same).
medium="-c:v libx264 -b:v 6220k -profile:v main -preset veryfast -refs 2 -bf 1"
# v360's flat view at the same size: 90 degrees across the 16:9 picture.
v360="v360=input=dfisheye:output=flat:ih_fov=$fov:iv_fov=$fov:h_fov=90:v_fov=58.72:w=1920:h=1080:interp=linear"

declare -A secs mem core
fps() { printf '%.1f' "$(echo "$frames / ${secs[$1]}" | bc -l)"; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
rm -f "$data"/reframe_*.mp4 "$data"/ff_flat*.mp4
measure ffmpeg_decode ffmpeg -v error -i "$clip" -f null -
measure kuvo_reframe_only "$bin/convert_bench" reframe-only "$clip" "$path" 1920x1080
measure kuvo_reframe_medium "$bin/kuvo-cli" reframe "$clip" "$data/reframe_medium.mp4" --path "$path" \
  --size 1920x1080 --quality medium
# shellcheck disable=SC2086
measure ffmpeg_v360_flat ffmpeg -v error -y -i "$clip" -vf "$v360" $medium -c:a copy "$data/ff_flat_v360.mp4"
# shellcheck disable=SC2086
measure ffmpeg_scale_medium ffmpeg -v error -y -i "$clip" -vf scale=1920:1080:flags=bilinear $medium -c:a copy \
  "$data/ff_flat_scale.mp4"
measure ffmpeg_decode_ours ffmpeg -v error -i "$data/reframe_medium.mp4" -f null -
# shellcheck disable=SC2086
measure ffmpeg_reencode_ours ffmpeg -v error -y -i "$data/reframe_medium.mp4" $medium -an "$data/ff_flat_reencoded.mp4"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "frames per second: reframe Medium $(fps kuvo_reframe_medium), v360 $(fps ffmpeg_v360_flat), scale $(fps ffmpeg_scale_medium)"
echo "reframe only / ffmpeg decode:        $(ratio "${secs[kuvo_reframe_only]}" "${secs[ffmpeg_decode]}")"
echo "reframe cost per frame:              $(echo "scale=2; (${core[kuvo_reframe_only]} - ${core[ffmpeg_decode]}) * 1000 / $frames" | bc -l) ms of core time beyond decoding"
echo "Medium reframe / ffmpeg v360 flat:   $(ratio "${secs[kuvo_reframe_medium]}" "${secs[ffmpeg_v360_flat]}")  (goal <= 0.7)"
echo "Medium reframe / ffmpeg scale only:  $(ratio "${secs[kuvo_reframe_medium]}" "${secs[ffmpeg_scale_medium]}")  (goal <= 1.15)"
echo "core Medium reframe / v360 flat:     $(ratio "${core[kuvo_reframe_medium]}" "${core[ffmpeg_v360_flat]}")"
echo "core Medium reframe / scale only:    $(ratio "${core[kuvo_reframe_medium]}" "${core[ffmpeg_scale_medium]}")"
echo "peak memory Medium reframe:          $(echo "${mem[kuvo_reframe_medium]} / 1024" | bc) MB  (goal < 500)"
echo "encoding, core-s: ours in the job    $(echo "${core[kuvo_reframe_medium]} - ${core[kuvo_reframe_only]}" | bc -l)"
echo "  ffmpeg, same picture (our output): $(echo "${core[ffmpeg_reencode_ours]} - ${core[ffmpeg_decode_ours]}" | bc -l)"
echo "  ffmpeg, scaled unstitched frame:   $(echo "${core[ffmpeg_scale_medium]} - ${core[ffmpeg_decode]}" | bc -l)  (scaling included)"
rm -f "$data"/reframe_*.mp4 "$data"/ff_flat*.mp4
