#include "export/reframe_job.h"

namespace kuvo::exporter {

bool FrameSizeAllowed(FrameSize size) {
  const auto side = [](int v) { return v >= 16 && v <= 4096 && v % 2 == 0; };
  return side(size.width) && side(size.height);
}

LibraryJob BuildReframeJob(const ReframeJobSpec& spec) {
  LibraryJob job;
  job.arguments = BuildReframeArguments(spec.input, spec.output, spec.startMs, spec.lengthMs, spec.pathJson,
                                        spec.size.width, spec.size.height, spec.quality, spec.kbitsPerSecond);
  if (!spec.replaceExisting) job.arguments.insert(job.arguments.begin() + 1, "-n");
  job.highQuality = HighQualityFlag(spec.quality, false);
  job.outputPath = spec.output;
  return job;
}

}  // namespace kuvo::exporter
