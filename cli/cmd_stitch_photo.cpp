// kuvo-cli stitch-photo: one fisheye photo into an equirectangular JPEG,
// in-process, with the photo stitcher the converter uses. The maps of each
// camera are kept in the per-user cache folder for its next photo;
// --no-map-cache or KUVO_NO_MAP_CACHE=1 builds them afresh.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/photo_batch.h"
#include "stitch/lattice_cache.h"
#include "stitch/stitch_jpeg.h"

namespace kuvo::cli {
namespace {

constexpr const char* kUsage = "stitch-photo IN OUT | --output-dir DIR IN... [--rotation 0|90|180|270] [--quality low|medium|high] "
    "[--no-map-cache]";

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "kuvo-cli stitch-photo: %s\n", problem);
  std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
  return 2;
}

int RunStitchPhoto(int argc, char** argv) {
  std::vector<std::string> paths;
  std::string outputDir;
  int rotation = 0;
  int qualityMode = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rotation" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v != "0" && v != "90" && v != "180" && v != "270") return Usage("rotation must be 0, 90, 180 or 270");
      rotation = std::atoi(v.c_str());
    } else if (a == "--quality" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v == "low") qualityMode = 0;
      else if (v == "medium") qualityMode = 1;
      else if (v == "high") qualityMode = 2;
      else return Usage("quality must be low, medium or high");
    } else if (a == "--output-dir" && i + 1 < argc) {
      outputDir = argv[++i];
      if (outputDir.empty()) return Usage("--output-dir needs a folder");
    } else if (a == "--no-map-cache") {
      stitch::SetLatticeCacheEnabled(false);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      paths.push_back(a);
    }
  }
  if (!outputDir.empty()) {
    if (paths.empty()) return Usage("no photos given");
    return StitchPhotoBatch(outputDir, paths, rotation, qualityMode);
  }
  if (paths.size() > 2) return Usage("too many paths");
  if (paths.size() != 2) return Usage(nullptr);
  const int32_t rc = StitchJpeg(paths[0].c_str(), paths[1].c_str(), rotation, qualityMode);
  if (rc == 0) return 0;
  std::fprintf(stderr, "kuvo-cli stitch-photo: %s: result %d (0x%X): %s\n", paths[0].c_str(), rc,
               static_cast<unsigned>(rc), DescribeStitchResult(rc));
  return 1;
}

const bool registered = RegisterCommand(
    {"stitch-photo", kUsage, "stitch a fisheye photo into an equirectangular JPEG", &RunStitchPhoto});

}  // namespace
}  // namespace kuvo::cli
