/*
 * Turns one convert input and its settings into a time range ready for the library, or into a
 * refusal that carries an exit status and a message, and then into the library job that writes the
 * output. PrepareConvert checks the file itself first, then the converter's camera verdict, then
 * the media length against --start and --end. ConvertJob takes the range and the stream-copy
 * choice from that prepared result.
 */
#include "cli/convert_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calibration/calibration_codes.h"
#include "cli/input_report.h"
#include "cli/library_job.h"
#include "engine/mediainfo_binding.h"
#include "export/input_check.h"

namespace kuvo::cli {
namespace {

// The media length in milliseconds, as the trim preview knows it.
int64_t MediaLengthMs(const std::string& path) {
  // An unusable handle, or a file it cannot open, gives 0, the same as an unknown length, so
  // PrepareConvert then asks for --end.
  mediainfo::Handle handle;
  if (!handle.valid() || !handle.Open(path)) return 0;
  // "Duration" of the general stream (0), in milliseconds.
  const std::string text = handle.Get(static_cast<mediainfo::StreamKind>(0), "Duration");
  // A value that is not a number also reads as 0 here.
  return std::atoll(text.c_str());
}

PreparedConvert Refused(int status, std::string message) {
  PreparedConvert p;
  p.status = status;
  p.message = std::move(message);
  return p;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Text longer than the buffer is cut by snprintf to 1023 characters.
  char text[1024];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

PreparedConvert PrepareConvert(const std::string& input, const ConvertSettings& settings) {
  // File-level problems such as a missing, unreadable or non-video file are named before the
  // camera check runs on the file.
  const std::string problem = InputProblemText(input, MediaKind::kMp4);
  if (!problem.empty()) return Refused(1, input + ": " + problem);
  // The converter's check of the input: a qualified camera, or why not.
  const exporter::InputCheck check = exporter::CheckConvertInput(input, false);
  switch (check.verdict) {
    case exporter::InputVerdict::kReady:
      break;
    case exporter::InputVerdict::kAlreadyStitched:
      return Refused(1, "This file is already stitched!");
    case exporter::InputVerdict::kNotQualified:
      // A record that is there but whose lens tables do not build (values no
      // camera has, a frame that is not 2:1) is named with its result.
      if (check.tableResult >= 1000)
        return Refused(1, Format("%s: the calibration record cannot be used: result %d: %s", input.c_str(),
                                 check.tableResult, DescribeCalibrationResult(check.tableResult)));
      if (!check.refusal.empty()) return Refused(1, input + ": " + check.refusal);
      if (check.tooLarge)
        return Refused(1, Format("%s: frames of %d x %d are larger than the program takes", input.c_str(), check.width,
                                 check.height));
      return Refused(1, "This file is not captured by a qualified camera!");
    case exporter::InputVerdict::kOutOfMemory:
      return Refused(1, "Out of memory!");
  }

  const int64_t lengthMs = MediaLengthMs(input);
  // Without a known length the end must come from --end; when an end is given but the length is
  // unknown, the start check below is skipped.
  if (lengthMs <= 0 && settings.endSeconds < 0)
    return Refused(1, "the length of " + input + " is unknown; give --end");
  PreparedConvert prepared;
  prepared.streamCopy = check.streamCopy;
  exporter::TimeRange& range = prepared.range;
  // Worked: --start 1.5 gives 1500 ms; a start not given (-1), or 0, gives 0.
  range.startMs = settings.startSeconds > 0 ? std::llround(settings.startSeconds * 1000) : 0;
  if (lengthMs > 0 && range.startMs >= lengthMs)
    return Refused(2, Format("--start %g is beyond the end of %s, which lasts %.3f s", settings.startSeconds,
                             input.c_str(), lengthMs / 1000.0));
  // With a 10 s file, --start 1.5 and no --end: endMs is 10000 and the length is 8500. With --end
  // 0.5 instead, 500 <= 1500, so the refusal carries status 2.
  const int64_t endMs = settings.endSeconds >= 0 ? std::llround(settings.endSeconds * 1000) : lengthMs;
  if (endMs <= range.startMs && settings.endSeconds >= 0) return Refused(2, "--end must come after --start");
  range.lengthMs = std::max<int64_t>(0, endMs - range.startMs);
  range = exporter::WidenShortRange(range);
  return prepared;
}

exporter::LibraryJob ConvertJob(const std::string& input, const std::string& output, const ConvertSettings& settings,
                                const PreparedConvert& prepared, bool keepExisting) {
  exporter::LibraryJob job;
  job.arguments = exporter::BuildConvertArguments(LibraryPath(input), LibraryPath(output), prepared.range,
                                                  settings.quality, prepared.streamCopy);
  // -n goes right after the vector's first entry, so the library will not replace a file that
  // appeared under the output's name after the name was seen free.
  if (keepExisting) job.arguments.insert(job.arguments.begin() + 1, "-n");
  job.rotation = settings.rotation;
  job.highQuality = exporter::HighQualityFlag(settings.quality, prepared.streamCopy);
  job.outputPath = output;
  return job;
}

}  // namespace kuvo::cli
