/*
 * Turns a ReframeRequest into a LibraryJob and checks picture sizes.
 */
#include "export/reframe_job.h"

namespace kuvo::exporter {

bool FrameSizeAllowed(FrameSize size) {
  // 1080 passes; 1081 (odd), 8 and 4098 (out of range) fail.
  const auto side = [](int v) { return v >= 16 && v <= 4096 && v % 2 == 0; };
  return side(size.width) && side(size.height);
}

LibraryJob BuildReframeJob(const ReframeRequest& request) {
  LibraryJob job;
  job.arguments = BuildReframeArguments(request.input, request.output, request.startMs, request.lengthMs, request.pathJson,
                                        request.size.width, request.size.height, request.quality, request.kbitsPerSecond);
  // Placed right after the first argument, so an existing output is refused.
  if (!request.replaceExisting) job.arguments.insert(job.arguments.begin() + 1, "-n");
  job.highQuality = HighQualityFlag(request.quality, false);
  job.outputPath = request.output;
  return job;
}

}  // namespace kuvo::exporter
