#pragma once
// What kuvo-cli convert decides about one input before the library sees it
// (a usable camera video, the time range), shared by the one-file command
// and the batch, and the library job that converts it.
#include <string>

#include "export/job_arguments.h"
#include "export/library_job.h"

namespace kuvo::cli {

struct ConvertSettings {
  int rotation = 0;
  exporter::Quality quality = exporter::Quality::kMedium;
  double startSeconds = -1, endSeconds = -1;  // -1: not given
};

struct PreparedConvert {
  int status = 0;       // 0 ready; 1 the input cannot be converted; 2 the settings do not fit it
  std::string message;  // why not, as the command says it after "kuvo-cli convert: "
  exporter::TimeRange range;
  bool streamCopy = false;
};

PreparedConvert PrepareConvert(const std::string& input, const ConvertSettings& settings);

// The library job writing `output`; `keepExisting` refuses to replace a
// file found there (the name was only seen free, not claimed).
exporter::LibraryJob ConvertJob(const std::string& input, const std::string& output, const ConvertSettings& settings,
                                const PreparedConvert& prepared, bool keepExisting);

}  // namespace kuvo::cli
