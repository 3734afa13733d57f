#pragma once
// A reframe job for the conversion library: every source frame of a range
// rendered as the flat view a keyframe path gives, encoded at one of the
// picture sizes. Built here for kuvo-cli and the flat-video window alike.
#include <optional>
#include <string>

#include "export/job_arguments.h"
#include "export/library_job.h"

namespace kuvo::exporter {

struct FrameSize {
  int width = 1920;
  int height = 1080;
};

// The sizes the window offers: landscape, portrait, square, 4K landscape.
constexpr FrameSize kFlatSizePresets[] = {{1920, 1080}, {1080, 1920}, {1080, 1080}, {3840, 2160}};

// Even, from 16 to 4096 a side: what the encoder's 4:2:0 pictures and the
// renderer take.
bool FrameSizeAllowed(FrameSize size);

struct ReframeRequest {
  std::string input;   // as the library takes names
  std::string output;
  std::string pathJson;  // a valid path's file text
  FrameSize size;
  Quality quality = Quality::kMedium;
  std::optional<int64_t> startMs, lengthMs;
  int64_t kbitsPerSecond = 0;  // above 0: instead of the quality's rate
  // False: an existing output is refused. A window's claimed name must be
  // replaced (the claim holds the name until the job ends).
  bool replaceExisting = false;
};

LibraryJob BuildReframeJob(const ReframeRequest& request);

}  // namespace kuvo::exporter
