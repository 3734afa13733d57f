// The exported C interface of libconvert.so. Everything else in the library
// is hidden; these five names are what the program resolves.
#include "convert/convert_api.h"

#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "convert/job_control.h"
#include "convert/job_options.h"
#include "convert/merge_job.h"
#include "convert/photo_job.h"
#include "convert/rescale.h"
#include "convert/stream_copy.h"
#include "convert/transcode_job.h"
#include "stitch/quarter_turn.h"

// Gives C linkage and default visibility, so these names stay exported, unmangled, while the rest
// of the library is hidden.
#define KUVO_EXPORT extern "C" __attribute__((visibility("default")))

using namespace kuvo::convert;

KUVO_EXPORT void setposition_callback(kuvo_progress_fn callback, void* user) {
  SetProgressCallback(callback, user);
}

KUVO_EXPORT int32_t synth_trans(int32_t argc, char** argv, int32_t rotation, int32_t reserved,
                                int32_t highQuality) {
  (void)reserved;
  // FFmpeg's own chatter stays out of the host's terminal; errors still show.
  static std::once_flag quiet;
  // call_once sets the level only on the first call, even when callers race.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  JobOptions options;
  std::string error;
  if (!ParseJobOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "libconvert: %s\n", error.c_str());
    return KUVO_CONVERT_ERR_ARGUMENTS;
  }
  if (!kuvo::IsQuarterTurn(rotation)) {
    std::fprintf(stderr, "libconvert: rotation %d is not 0, 90, 180 or 270\n", rotation);
    return KUVO_CONVERT_ERR_ARGUMENTS;
  }
  JobControl control;
  // An inactive JobControl means another job is running in this process, so nothing else is done.
  if (!control.active()) return KUVO_CONVERT_ERR_BUSY;
  // Rotation and quality reach only the transcode path; merge and stream copy run from the parsed
  // options alone.
  switch (options.kind) {
    case JobKind::kConcat:
      return RunMerge(options, &control);
    case JobKind::kStreamCopy:
      return RunStreamCopy(options, &control);
    case JobKind::kTranscode: {
      TranscodeSettings settings;
      settings.rotation = rotation;
      settings.highQuality = highQuality != 0;
      return RunTranscode(options, settings, &control);
    }
  }
  // Reached only for a kind value outside the three cases of the switch.
  return KUVO_CONVERT_ERR_ARGUMENTS;
}

// Always returns 0; the running job's own result reports the stop.
KUVO_EXPORT int32_t stop_transcoding(void) {
  RequestStop();
  return 0;
}

KUVO_EXPORT int32_t synth_image(const char* input, const char* output, int32_t rotation) {
  return StitchPhoto(input, output, rotation);
}

KUVO_EXPORT int32_t rescale_csconvert(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                                      int32_t srcFormat, int32_t dstWidth, int32_t dstHeight,
                                      int32_t reserved) {
  (void)reserved;
  return RescaleBgraToI420(src, dst, srcWidth, srcHeight, srcFormat, dstWidth, dstHeight);
}
