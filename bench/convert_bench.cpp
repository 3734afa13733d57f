// Helpers of bench/convert_bench.sh:
//   convert_bench make-clip OUT [SECONDS]  the 3840 x 1920, 30 fps dual-fisheye
//                                          benchmark clip of the scene, with
//                                          sensor-like noise, coded as a camera
//                                          codes it (High profile, B-frames,
//                                          40 Mbit/s) so every frame costs the
//                                          decoder real work
//   convert_bench stitch-only IN [SECONDS] decode + stitch every frame, no
//                                          encoder, nothing written
//   convert_bench reframe-only IN PATH.json WxH [SECONDS]
//                                          decode + reframe every frame along
//                                          the keyframe path, nothing written
//   convert_bench v360-commands PATH.json FPS FRAMES
//                                          the path's view at every frame as
//                                          commands of ffmpeg's sendcmd filter
//                                          for its v360 filter, so ffmpeg can
//                                          follow the same path
// Times and memory are measured from outside by the script.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mp4/box_insert.h"
#include "convert/job_control.h"
#include "convert/job_options.h"
#include "convert/transcode_job.h"
#include "keyframes/path_json.h"
#include "tests/convert/camera_video.h"
#include "tools/fixtures/mp4_fixture.h"
#include "tools/scene/scene_camera_files.h"

int main(int argc, char** argv) {
  if (argc >= 3 && !std::strcmp(argv[1], "make-clip")) {
    kuvo::test::CameraClipSettings clip;
    clip.width = 3840;
    clip.fps = 30;
    clip.frames = 30 * (argc >= 4 ? std::atoi(argv[3]) : 10);
    clip.noise = 8;
    std::string error;
    const std::string draft = std::string(argv[2]) + ".draft.mp4";
    if (!kuvo::test::WriteCameraVideo(draft, kuvo::test::TestCamera(), clip, &error)) {
      std::fprintf(stderr, "convert_bench: %s\n", error.c_str());
      return 1;
    }
    // Re-coded without stitching, then the camera's record put back.
    kuvo::convert::JobOptions options;
    options.input = draft;
    options.output = argv[2];
    options.encoder.bitRate = 40000000;
    options.encoder.profile = "high";
    options.encoder.preset = "faster";
    options.encoder.bFrames = 2;
    kuvo::convert::JobControl control;
    const int r = kuvo::convert::RunTranscode(options, kuvo::convert::TranscodeSettings{}, &control);
    std::remove(draft.c_str());
    if (r != 0) return 1;
    const auto box = kuvo::fixtures::Box("udta", kuvo::scene::DualCameraRecord(kuvo::test::TestCamera()));
    return kuvo::InsertMp4Box(argv[2], kuvo::Mp4BoxPlace::kMoovStart, box.data(), box.size()) == 0 ? 0 : 1;
  }
  if (argc >= 3 && !std::strcmp(argv[1], "stitch-only")) {
    kuvo::convert::JobOptions options;
    options.kind = kuvo::convert::JobKind::kTranscode;
    options.stitch = true;
    options.input = argv[2];
    options.output = "/dev/null";
    if (argc >= 4) options.lengthUs = static_cast<int64_t>(std::atof(argv[3]) * 1e6);
    kuvo::convert::TranscodeSettings settings;
    settings.encode = false;
    kuvo::convert::JobControl control;
    const auto start = std::chrono::steady_clock::now();
    const int r = kuvo::convert::RunTranscode(options, settings, &control);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "stitch-only: result %d in %.2f s\n", r, s);
    return r == 0 ? 0 : 1;
  }
  if (argc >= 5 && !std::strcmp(argv[1], "reframe-only")) {
    kuvo::convert::JobOptions options;
    options.kind = kuvo::convert::JobKind::kTranscode;
    options.input = argv[2];
    options.output = "/dev/null";
    std::string error;
    kuvo::keyframes::ViewPath path;
    if (!kuvo::keyframes::LoadViewPath(argv[3], &path, &error)) {
      std::fprintf(stderr, "convert_bench: %s\n", error.c_str());
      return 2;
    }
    options.reframePath = kuvo::keyframes::WriteViewPath(path);
    if (std::sscanf(argv[4], "%dx%d", &options.width, &options.height) != 2) return 2;
    if (argc >= 6) options.lengthUs = static_cast<int64_t>(std::atof(argv[5]) * 1e6);
    kuvo::convert::TranscodeSettings settings;
    settings.encode = false;
    kuvo::convert::JobControl control;
    const auto start = std::chrono::steady_clock::now();
    const int r = kuvo::convert::RunTranscode(options, settings, &control);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "reframe-only: result %d in %.2f s\n", r, s);
    return r == 0 ? 0 : 1;
  }
  if (argc >= 5 && !std::strcmp(argv[1], "v360-commands")) {
    std::string error;
    kuvo::keyframes::ViewPath path;
    if (!kuvo::keyframes::LoadViewPath(argv[2], &path, &error)) {
      std::fprintf(stderr, "convert_bench: %s\n", error.c_str());
      return 2;
    }
    const double fps = std::atof(argv[3]);
    const int frames = std::atoi(argv[4]);
    if (!(fps > 0) || frames <= 0) return 2;
    // v360's yaw 0 looks where the player's dual-fisheye sphere looks at yaw
    // 90 (the scene's labels say so); pitch is alike. v360 takes yaw in
    // -180..180.
    for (int i = 0; i < frames; ++i) {
      const double t = i / fps;
      const kuvo::keyframes::CameraView v = kuvo::keyframes::ViewAt(path, t);
      std::printf("%.6f v360 yaw %.4f, v360 pitch %.4f;\n", t, kuvo::keyframes::WrapYaw(v.yaw - 90), v.pitch);
    }
    return 0;
  }
  std::fprintf(stderr, "usage: convert_bench make-clip OUT [SECONDS] | stitch-only IN [SECONDS] | "
                       "reframe-only IN PATH WxH [SECONDS] | v360-commands PATH FPS FRAMES\n");
  return 2;
}
