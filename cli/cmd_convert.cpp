// kuvo-cli convert: stitches a dual-fisheye video into an equirectangular
// MP4 through libconvert.so, with the converter's naming, quality settings
// and time-range rules.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/output_folder.h"
#include "cli/command.h"
#include "cli/library_job.h"
#include "engine/mediainfo_binding.h"
#include "export/input_check.h"
#include "export/job_arguments.h"
#include "export/output_name.h"

namespace kuvo::cli {
namespace {

constexpr const char* kUsage =
    "convert IN [--output-dir DIR] [--rotation 0|90|180|270] [--quality low|medium|high] "
    "[--start SECONDS] [--end SECONDS]";

bool ParseSeconds(const char* text, double* seconds) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(v) || v < 0 || v > 1e7) return false;
  *seconds = v;
  return true;
}

// The media length in milliseconds, as the trim preview knows it.
int64_t MediaLengthMs(const std::string& path) {
  mediainfo::Handle handle;
  if (!handle.valid() || !handle.Open(path)) return 0;
  // "Duration" of the general stream (0), in milliseconds.
  const std::string text = handle.Get(static_cast<mediainfo::StreamKind>(0), "Duration");
  return std::atoll(text.c_str());
}

int RunConvert(int argc, char** argv) {
  std::string input, outputDir;
  int rotation = 0;
  exporter::Quality quality = exporter::Quality::kMedium;
  double startSeconds = -1, endSeconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--output-dir" && hasValue) {
      outputDir = argv[++i];
    } else if (a == "--rotation" && hasValue) {
      const std::string v = argv[++i];
      if (v != "0" && v != "90" && v != "180" && v != "270") {
        std::fprintf(stderr, "kuvo-cli convert: rotation must be 0, 90, 180 or 270\n");
        return 2;
      }
      rotation = std::atoi(v.c_str());
    } else if (a == "--quality" && hasValue) {
      const std::string v = argv[++i];
      if (v == "low") {
        quality = exporter::Quality::kLow;
      } else if (v == "medium") {
        quality = exporter::Quality::kMedium;
      } else if (v == "high") {
        quality = exporter::Quality::kHigh;
      } else {
        std::fprintf(stderr, "kuvo-cli convert: quality must be low, medium or high\n");
        return 2;
      }
    } else if ((a == "--start" || a == "--end") && hasValue) {
      if (!ParseSeconds(argv[++i], a == "--start" ? &startSeconds : &endSeconds)) {
        std::fprintf(stderr, "kuvo-cli convert: %s needs a number of seconds\n", a.c_str());
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "kuvo-cli convert: unknown option %s\nusage: kuvo-cli %s\n", a.c_str(), kUsage);
      return 2;
    } else if (input.empty()) {
      input = a;
    } else {
      std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
      return 2;
    }
  }
  if (input.empty()) {
    std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
    return 2;
  }

  // The converter's check of the input: a qualified camera, or why not.
  const exporter::InputCheck check = exporter::CheckConvertInput(input, false);
  switch (check.verdict) {
    case exporter::InputVerdict::kReady:
      break;
    case exporter::InputVerdict::kAlreadyStitched:
      std::fprintf(stderr, "kuvo-cli convert: This file is already stitched!\n");
      return 1;
    case exporter::InputVerdict::kNotQualified:
      std::fprintf(stderr, "kuvo-cli convert: This file is not captured by a qualified camera!\n");
      return 1;
    case exporter::InputVerdict::kOutOfMemory:
      std::fprintf(stderr, "kuvo-cli convert: Out of memory!\n");
      return 1;
  }
  const bool streamCopy = check.streamCopy;

  const int64_t lengthMs = MediaLengthMs(input);
  if (lengthMs <= 0 && endSeconds < 0) {
    std::fprintf(stderr, "kuvo-cli convert: the length of %s is unknown; give --end\n", input.c_str());
    return 1;
  }
  exporter::TimeRange range;
  range.startMs = startSeconds > 0 ? std::llround(startSeconds * 1000) : 0;
  const int64_t endMs = endSeconds >= 0 ? std::llround(endSeconds * 1000) : lengthMs;
  if (endMs <= range.startMs && endSeconds >= 0) {
    std::fprintf(stderr, "kuvo-cli convert: --end must come after --start\n");
    return 2;
  }
  range.lengthMs = std::max<int64_t>(0, endMs - range.startMs);
  range = exporter::WidenShortRange(range);

  if (outputDir.empty()) outputDir = app::LoadOutputFolder();
  const std::string output = exporter::BuildOutputName(outputDir, input, exporter::OutputKind::kVideo);
  if (output.empty()) {
    std::fprintf(stderr, "kuvo-cli convert: no output name is free in %s\n", outputDir.c_str());
    return 1;
  }

  engine::EngineTable table;
  if (!BindConversionLibrary(&table)) return 1;
  exporter::LibraryJob job;
  job.arguments = exporter::BuildConvertArguments(input, output, range, quality, streamCopy);
  job.rotation = rotation;
  job.highQuality = exporter::HighQualityFlag(quality, streamCopy);
  job.outputPath = output;
  return RunLibraryJob(table, std::move(job));
}

const bool registered =
    RegisterCommand({"convert", kUsage, "stitch a dual-fisheye video into an equirectangular MP4", &RunConvert});

}  // namespace
}  // namespace kuvo::cli
