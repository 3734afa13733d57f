#pragma once
// The video job: decode, (stitch), encode H.264, copy the audio.
//
// Four stages overlap, each on its own thread, joined by short queues:
//   reader (the calling thread): demuxes; audio packets go straight to the
//     muxer, video packets to the decoder;
//   decoder: frame-threaded libavcodec decoder; drops frames before the
//     start and past the end, and frames the output rate does not need;
//   stitcher: remaps each frame into a pooled equirectangular picture, its
//     strips split across the cores;
//   encoder: libx264 through libavcodec; packets go to the muxer.
// Frames, packets and pictures come from pools sized at the start, so the
// steady state allocates nothing of its own per frame.
#include "convert/job_control.h"
#include "convert/job_options.h"

namespace kuvo::convert {

struct TranscodeSettings {
  int rotation = 0;         // degrees: 0, 90, 180, 270
  bool highQuality = false; // better resampling and more encoder effort
  bool encode = true;       // false: decode and stitch only, nothing written
                            // (the benchmark of the stitch alone)
};

int RunTranscode(const JobOptions& options, const TranscodeSettings& settings, JobControl* control);

}  // namespace kuvo::convert
