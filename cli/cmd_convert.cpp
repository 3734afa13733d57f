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
#include "cli/argument_walk.h"
#include "cli/command.h"
#include "cli/convert_job.h"
#include "cli/library_job.h"
#include "cli/video_batch.h"
#include "export/job_arguments.h"
#include "export/output_name.h"
#include "stitch/quarter_turn.h"

namespace kuvo::cli {
namespace {

// Printed with --help, after an unknown option and when no IN is given.
constexpr const char* kUsage =
    "convert [--output-dir DIR] [--rotation 0|90|180|270] [--quality low|medium|high] "
    "[--start SECONDS] [--end SECONDS] [--json] [--] IN...";

constexpr const char* kHelp =
    "Stitches the dual-fisheye video IN into an equirectangular MP4 named after it\n"
    "(IN_kuvo_0.mp4, or the next free number) in DIR (default: the output folder).\n"
    "\n"
    "  --output-dir DIR   where the output goes\n"
    "  --rotation DEG     turn the panorama by 0 (default), 90, 180 or 270 degrees\n"
    "  --quality Q        low, medium (default) or high\n"
    "  --start S, --end S the range to convert, in seconds\n"
    "  --json             one JSON object per line for each video's start,\n"
    "                     progress and result, and one for the batch\n"
    "  --                 end of options: a name after it may start with '-'\n"
    "\n"
    "Several INs are converted one after another; the names of all outputs are\n"
    "taken before the first starts, and a video that fails does not stop the\n"
    "others: a summary at the end says which failed and why.\n"
    "The output appears only once complete; an existing file is never replaced.\n"
    "Exit status: 0 done; 1 failed (any of them); 2 bad arguments; 3 written, but\n"
    "an IN ends before its stated length; 128+N stopped by signal N (nothing\n"
    "written for the video in progress).\n";

// Only a whole finite number from 0 to 1e7 passes: "12.5" is taken, "12s" fails because end stops
// at 's', "" fails because end equals text, and "nan" or "inf" fail the finite check. On failure
// *seconds is left untouched.
bool ParseSeconds(const char* text, double* seconds) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(v) || v < 0 || v > 1e7) return false;
  *seconds = v;
  return true;
}

int RunConvert(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string outputDir;
  ConvertSettings settings;
  bool json = false;
  // Each word goes to this reader; std::nullopt goes on to the next word, and any status ends the
  // walk with it.
  const std::optional<int> status =
      WalkArguments(argc, argv, {"convert", kUsage, kHelp}, [&](Argument& a) -> std::optional<int> {
        std::string v;
        if (a.IsName()) {
          inputs.push_back(a.Word());
        } else if (a.Is("--json")) {
          json = true;
        } else if (a.Takes("--rotation", &v)) {
          if (!ParseQuarterTurn(v, &settings.rotation)) {
            std::fprintf(stderr, "kuvo-cli convert: rotation must be 0, 90, 180 or 270\n");
            return 2;
          }
        } else if (a.Takes("--quality", &v)) {
          if (v == "low") {
            settings.quality = exporter::Quality::kLow;
          } else if (v == "medium") {
            settings.quality = exporter::Quality::kMedium;
          } else if (v == "high") {
            settings.quality = exporter::Quality::kHigh;
          } else {
            std::fprintf(stderr, "kuvo-cli convert: quality must be low, medium or high\n");
            return 2;
          }
        } else if (a.Takes("--start", &v) || a.Takes("--end", &v)) {
          if (!ParseSeconds(v.c_str(), a.Word() == "--start" ? &settings.startSeconds : &settings.endSeconds)) {
            std::fprintf(stderr, "kuvo-cli convert: %s needs a number of seconds\n", a.Word().c_str());
            return 2;
          }
        } else if (!a.Takes("--output-dir", &outputDir)) {
          return a.Unknown();
        }
        return std::nullopt;
      });
  if (status) return *status;
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
    return 2;
  }
  // An empty DIR, whether missing or given as "", is replaced by app::LoadOutputFolder().
  if (outputDir.empty()) outputDir = app::LoadOutputFolder();
  // Several inputs, or --json even with one input, go through the batch path; a single plain input
  // is handled below.
  if (inputs.size() > 1 || json) return ConvertVideoBatch(outputDir, inputs, settings, json);

  const std::string& input = inputs.front();
  // A nonzero status from PrepareConvert becomes the exit status as it is, after its message.
  const PreparedConvert prepared = PrepareConvert(input, settings);
  if (prepared.status != 0) {
    std::fprintf(stderr, "kuvo-cli convert: %s\n", prepared.message.c_str());
    return prepared.status;
  }
  engine::EngineTable table;
  // No output name has been claimed yet, so failing here leaves nothing behind.
  if (!BindConversionLibrary(&table)) return 1;
  // Claimed before the work: a second convert started meanwhile takes the
  // next number, and the library's finished file replaces only our claim.
  auto claim = std::make_shared<OutputNameClaim>();
  std::string why;
  // An empty name means no name could be claimed; why then holds the reason printed below.
  const std::string output =
      exporter::ClaimOutputName(outputDir, input, exporter::OutputKind::kVideo, claim.get(), &why);
  if (output.empty()) {
    std::fprintf(stderr, "kuvo-cli convert: %s\n", why.c_str());
    return 1;
  }
  exporter::LibraryJob job = ConvertJob(input, output, settings, prepared, false);
  // The job shares ownership of the claim, so the claim lives as long as the job keeps it.
  job.claim = std::move(claim);
  return RunLibraryJob(table, std::move(job));
}

// Registration runs during this file's static initialisation; the flag exists only to hold the
// call.
const bool registered =
    RegisterCommand({"convert", kUsage, "stitch a dual-fisheye video into an equirectangular MP4", &RunConvert});

}  // namespace
}  // namespace kuvo::cli
