// kuvo-cli stitch-photo: one fisheye photo into an equirectangular JPEG,
// in-process, with the photo stitcher the converter uses. The maps of each
// camera are kept in the per-user cache folder for its next photo;
// --no-map-cache or KUVO_NO_MAP_CACHE=1 builds them afresh.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "calibration/input_check.h"
#include "cli/argument_walk.h"
#include "cli/command.h"
#include "cli/input_report.h"
#include "cli/photo_batch.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/lattice_cache.h"
#include "stitch/quarter_turn.h"
#include "stitch/stitch_jpeg.h"

namespace kuvo::cli {
namespace {

constexpr const char* kUsage =
    "stitch-photo [--overwrite] [--rotation 0|90|180|270] [--quality low|medium|high] [--no-map-cache] [--] "
    "IN OUT | --output-dir DIR IN...";

constexpr const char* kHelp =
    "Stitches the fisheye photo IN into the equirectangular JPEG OUT, or every IN into\n"
    "DIR under the converter's names (IN_kuvo_0.jpg, the next free number).\n"
    "\n"
    "  --rotation DEG   turn the panorama clockwise by 0 (default), 90, 180 or 270 degrees\n"
    "  --quality Q      JPEG quality: low (90, default), medium (99) or high (100)\n"
    "  --overwrite      replace OUT if it exists; without it an existing OUT is refused\n"
    "  --output-dir DIR stitch many photos into DIR; an existing file is never replaced\n"
    "  --no-map-cache   build the camera's maps afresh instead of reusing the cached ones\n"
    "  --               end of options: a name after it may start with '-'\n"
    "\n"
    "OUT appears only once it is complete; it is never one of the inputs.\n"
    "Exit status: 0 done; 1 failed (nothing written); 2 bad arguments;\n"
    "3 written, but the photo's data is damaged, so parts of OUT are filled in.\n";

// A null problem prints only the usage line, which is used when the path count is wrong without a
// more specific reason.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "kuvo-cli stitch-photo: %s\n", problem);
  std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
  return 2;
}

int RunStitchPhoto(int argc, char** argv) {
  std::vector<std::string> paths;
  std::string outputDir;
  int rotation = 0;
  // 0, 1 and 2 stand for low, medium and high, in the numbering StitchJpeg and StitchPhotoBatch
  // take.
  int qualityMode = 0;
  bool overwrite = false;
  const std::optional<int> status =
      WalkArguments(argc, argv, {"stitch-photo", kUsage, kHelp}, [&](Argument& a) -> std::optional<int> {
        std::string v;
        if (a.IsName()) {
          paths.push_back(a.Word());
        } else if (a.Is("--overwrite")) {
          overwrite = true;
        } else if (a.Takes("--rotation", &v)) {
          if (!ParseQuarterTurn(v, &rotation)) return Usage("rotation must be 0, 90, 180 or 270");
        } else if (a.Takes("--quality", &v)) {
          if (v == "low") qualityMode = 0;
          else if (v == "medium") qualityMode = 1;
          else if (v == "high") qualityMode = 2;
          else return Usage("quality must be low, medium or high");
        } else if (a.Takes("--output-dir", &outputDir)) {
          if (outputDir.empty()) return Usage("--output-dir needs a folder");
        } else if (a.Is("--no-map-cache")) {
          // Switched off at once for the whole process; stitching starts only after the walk, so
          // the option works wherever it appears among the options.
          stitch::SetLatticeCacheEnabled(false);
        } else {
          return a.Unknown();
        }
        return std::nullopt;
      });
  if (status) return *status;
  // With --output-dir every name is an input; --overwrite is not passed on, so the batch never
  // replaces a file.
  if (!outputDir.empty()) {
    if (paths.empty()) return Usage("no photos given");
    return StitchPhotoBatch(outputDir, paths, rotation, qualityMode);
  }
  // More than two names gets its own message; zero or one name prints only the usage line.
  if (paths.size() > 2) return Usage("too many paths");
  if (paths.size() != 2) return Usage(nullptr);
  const std::string& input = paths[0];
  const std::string& output = paths[1];
  if (!ReportInputProblem("stitch-photo", input, MediaKind::kJpeg)) return 1;

  std::string why;
  // Returns 0 on success; why receives the system's wording for a failed write.
  const int32_t rc = StitchJpeg(input.c_str(), output.c_str(), rotation, qualityMode, overwrite, &why);
  if (rc == 0) return 0;
  // A damaged photo is still written, with parts filled in, and gets status 3 rather than 1.
  if (rc == jpeg::kDamaged) {
    std::fprintf(stderr,
                 "kuvo-cli stitch-photo: %s: result %d (0x%X): %s\n"
                 "kuvo-cli stitch-photo: %s was written, but parts of it are filled in\n",
                 input.c_str(), rc, static_cast<unsigned>(rc), DescribeStitchResult(rc), output.c_str());
    return 3;
  }
  // Codes that concern the output name OUT in the message, and all others name IN.
  const bool aboutOutput = rc == kStitchOutputExists || rc == kStitchOutputIsInput || rc == kStitchOutputNotAFile ||
                           rc == jpeg::kWriteFailed || rc == kStitchCannotCreateOutput;
  std::fprintf(stderr, "kuvo-cli stitch-photo: %s: result %d (0x%X): %s\n", (aboutOutput ? output : input).c_str(),
               rc, static_cast<unsigned>(rc), DescribeStitchResult(rc));
  // What the system said, and what to do about it.
  if (rc == kStitchCannotCreateOutput || rc == jpeg::kWriteFailed) {
    std::fprintf(stderr, "kuvo-cli stitch-photo: %s; choose a folder you may write into, or free some space\n",
                 why.empty() ? "the output could not be written" : why.c_str());
  }
  return 1;
}

// Registered during static initialization, before main runs.
const bool registered = RegisterCommand(
    {"stitch-photo", kUsage, "stitch a fisheye photo into an equirectangular JPEG", &RunStitchPhoto});

}  // namespace
}  // namespace kuvo::cli
