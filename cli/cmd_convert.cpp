// kuvo-cli convert: stitches a dual-fisheye video into an equirectangular
// MP4 through libconvert.so, with the converter's naming, quality settings
// and time-range rules.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/output_folder.h"
#include "calibration/calibration_codes.h"
#include "cli/argument_walk.h"
#include "cli/command.h"
#include "cli/input_report.h"
#include "cli/library_job.h"
#include "engine/mediainfo_binding.h"
#include "export/input_check.h"
#include "export/job_arguments.h"
#include "export/output_name.h"

namespace kuvo::cli {
namespace {

constexpr const char* kUsage =
    "convert [--output-dir DIR] [--rotation 0|90|180|270] [--quality low|medium|high] "
    "[--start SECONDS] [--end SECONDS] [--] IN";

constexpr const char* kHelp =
    "Stitches the dual-fisheye video IN into an equirectangular MP4 named after it\n"
    "(IN_kuvo_0.mp4, or the next free number) in DIR (default: the output folder).\n"
    "\n"
    "  --output-dir DIR   where the output goes\n"
    "  --rotation DEG     turn the panorama by 0 (default), 90, 180 or 270 degrees\n"
    "  --quality Q        low, medium (default) or high\n"
    "  --start S, --end S the range to convert, in seconds\n"
    "  --                 end of options: a name after it may start with '-'\n"
    "\n"
    "The output appears only once complete; an existing file is never replaced.\n"
    "Exit status: 0 done; 1 failed; 2 bad arguments; 3 written, but IN ends before\n"
    "its stated length; 128+N stopped by signal N (nothing written).\n";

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
  const std::optional<int> status =
      WalkArguments(argc, argv, {"convert", kUsage, kHelp}, [&](Argument& a) -> std::optional<int> {
        std::string v;
        if (a.IsName()) {
          if (!input.empty()) {
            std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
            return 2;
          }
          input = a.Word();
        } else if (a.Takes("--rotation", &v)) {
          if (v != "0" && v != "90" && v != "180" && v != "270") {
            std::fprintf(stderr, "kuvo-cli convert: rotation must be 0, 90, 180 or 270\n");
            return 2;
          }
          rotation = std::atoi(v.c_str());
        } else if (a.Takes("--quality", &v)) {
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
        } else if (a.Takes("--start", &v) || a.Takes("--end", &v)) {
          if (!ParseSeconds(v.c_str(), a.Word() == "--start" ? &startSeconds : &endSeconds)) {
            std::fprintf(stderr, "kuvo-cli convert: %s needs a number of seconds\n", a.Word().c_str());
            return 2;
          }
        } else if (!a.Takes("--output-dir", &outputDir)) {
          return a.Unknown();
        }
        return std::nullopt;
      });
  if (status) return *status;
  if (input.empty()) {
    std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
    return 2;
  }

  if (!ReportInputProblem("convert", input, MediaKind::kMp4)) return 1;
  // The converter's check of the input: a qualified camera, or why not.
  const exporter::InputCheck check = exporter::CheckConvertInput(input, false);
  switch (check.verdict) {
    case exporter::InputVerdict::kReady:
      break;
    case exporter::InputVerdict::kAlreadyStitched:
      std::fprintf(stderr, "kuvo-cli convert: This file is already stitched!\n");
      return 1;
    case exporter::InputVerdict::kNotQualified:
      // A record that is there but whose lens tables do not build (values no
      // camera has, a frame that is not 2:1) is named with its result.
      if (check.tableResult >= 1000) {
        std::fprintf(stderr, "kuvo-cli convert: %s: the calibration record cannot be used: result %d: %s\n",
                     input.c_str(), check.tableResult, DescribeCalibrationResult(check.tableResult));
      } else if (!check.refusal.empty()) {
        std::fprintf(stderr, "kuvo-cli convert: %s: %s\n", input.c_str(), check.refusal.c_str());
      } else if (check.tooLarge) {
        std::fprintf(stderr, "kuvo-cli convert: %s: frames of %d x %d are larger than the program takes\n",
                     input.c_str(), check.width, check.height);
      } else {
        std::fprintf(stderr, "kuvo-cli convert: This file is not captured by a qualified camera!\n");
      }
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
  if (lengthMs > 0 && range.startMs >= lengthMs) {
    std::fprintf(stderr, "kuvo-cli convert: --start %g is beyond the end of %s, which lasts %.3f s\n", startSeconds,
                 input.c_str(), lengthMs / 1000.0);
    return 2;
  }
  const int64_t endMs = endSeconds >= 0 ? std::llround(endSeconds * 1000) : lengthMs;
  if (endMs <= range.startMs && endSeconds >= 0) {
    std::fprintf(stderr, "kuvo-cli convert: --end must come after --start\n");
    return 2;
  }
  range.lengthMs = std::max<int64_t>(0, endMs - range.startMs);
  range = exporter::WidenShortRange(range);

  if (outputDir.empty()) outputDir = app::LoadOutputFolder();
  engine::EngineTable table;
  if (!BindConversionLibrary(&table)) return 1;
  exporter::LibraryJob job;
  // Claimed before the work: a second convert started meanwhile takes the
  // next number, and the library's finished file replaces only our claim.
  job.claim = std::make_shared<OutputNameClaim>();
  std::string why;
  const std::string output =
      exporter::ClaimOutputName(outputDir, input, exporter::OutputKind::kVideo, job.claim.get(), &why);
  if (output.empty()) {
    std::fprintf(stderr, "kuvo-cli convert: %s\n", why.c_str());
    return 1;
  }
  job.arguments = exporter::BuildConvertArguments(LibraryPath(input), LibraryPath(output), range, quality, streamCopy);
  job.rotation = rotation;
  job.highQuality = exporter::HighQualityFlag(quality, streamCopy);
  job.outputPath = output;
  return RunLibraryJob(table, std::move(job));
}

const bool registered =
    RegisterCommand({"convert", kUsage, "stitch a dual-fisheye video into an equirectangular MP4", &RunConvert});

}  // namespace
}  // namespace kuvo::cli
