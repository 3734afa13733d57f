// kuvo-cli reframe: every frame of a 360 video as the flat view a keyframe
// path gives at its time, encoded as an ordinary H.264 MP4 with the
// source's sound, through libconvert.so.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/argument_walk.h"
#include "cli/command.h"
#include "cli/input_report.h"
#include "cli/library_job.h"
#include "export/job_arguments.h"
#include "export/reframe_job.h"
#include "keyframes/path_json.h"

namespace kuvo::cli {
namespace {

// Shown on bad arguments and handed to WalkArguments with the help text.
constexpr const char* kUsage =
    "reframe IN OUT.mp4 (--path FILE.json | --key T,YAW,PITCH,FOV ...) [--mode tile|planet] [--size WxH] "
    "[--quality low|medium|high] [--bitrate KBITS] [--start S] [--end S] [--overwrite]";

constexpr const char* kHelp =
    "Renders every frame of the dual-fisheye or panorama video IN as the flat view a\n"
    "keyframe path gives at that frame's time, into OUT.mp4 (H.264, the source's frame\n"
    "rate and timestamps, its sound copied). The result is an ordinary flat video.\n"
    "\n"
    "  --path FILE.json   the keyframe path (format: see the README)\n"
    "  --key T,YAW,PITCH,FOV[,linear]\n"
    "                     a key instead: at T seconds of IN, that view (degrees, as\n"
    "                     the player and 'view' take them); give one per key\n"
    "  --mode M           tile (default) or planet, for --key\n"
    "  --size WxH         the picture (default 1920x1080; even, 16 to 4096)\n"
    "  --quality Q        low, medium (default) or high\n"
    "  --bitrate KBITS    the video's bit rate in kbit/s instead of the quality's\n"
    "  --start S, --end S the range of IN, in seconds\n"
    "  --overwrite        replace OUT if it exists (default: refuse)\n"
    "  --                 end of options: a name after it may start with '-'\n"
    "\n"
    "The output appears only once complete.\n"
    "Exit status: 0 done; 1 failed; 2 bad arguments; 3 written, but IN ends before\n"
    "its stated length; 128+N stopped by signal N (nothing written).\n";

// Returns 2, the bad-arguments status listed in kHelp.
int Bad(const std::string& why) {
  std::fprintf(stderr, "kuvo-cli reframe: %s\n", why.c_str());
  return 2;
}

// Whole-string, finite, from 0 to 1e7 seconds: "90" and "2.5" pass, while "-1", "1e8" and "5s" are
// refused.
bool ParseSeconds(const std::string& text, double* seconds) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end || !std::isfinite(v) || v < 0 || v > 1e7) return false;
  *seconds = v;
  return true;
}

// "T,YAW,PITCH,FOV" with an optional ",linear" or ",smooth".
bool ParseKey(const std::string& text, keyframes::ViewKey* key) {
  // Splits on every comma and keeps empty parts: "1,,2" gives three parts and a trailing comma
  // gives an empty last one, which the checks below refuse.
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t comma = text.find(',', at);
    // When no comma is left, comma - at covers the rest of the text, because substr clips a length
    // that runs past the end.
    parts.push_back(text.substr(at, comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (parts.size() != 4 && parts.size() != 5) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = std::strtod(parts[i].c_str(), &end);
    // The empty check is needed because strtod on "" leaves end at a '\0', which would otherwise
    // pass.
    if (parts[i].empty() || *end) return false;
  }
  *key = {v[0], v[1], v[2], v[3], keyframes::Arrival::kSmooth};
  if (parts.size() == 5) {
    if (parts[4] == "linear") key->arrival = keyframes::Arrival::kLinear;
    else if (parts[4] != "smooth") return false;
  }
  return true;
}

int RunReframe(int argc, char** argv) {
  std::vector<std::string> names;
  std::string pathFile, modeName, sizeText = "1920x1080";
  std::vector<keyframes::ViewKey> keys;
  exporter::Quality quality = exporter::Quality::kMedium;
  std::optional<double> startSeconds, endSeconds;
  bool overwrite = false;
  int64_t kbits = 0;
  // The callback returns nullopt to go on; a returned status ends the walk and becomes the
  // command's exit status.
  const std::optional<int> status =
      WalkArguments(argc, argv, {"reframe", kUsage, kHelp}, [&](Argument& a) -> std::optional<int> {
        std::string v;
        if (a.IsName()) {
          names.push_back(a.Word());
        } else if (a.Takes("--path", &pathFile)) {
        } else if (a.Takes("--key", &v)) {
          keyframes::ViewKey key;
          if (!ParseKey(v, &key)) return Bad("--key needs T,YAW,PITCH,FOV (numbers), optionally ,linear: " + v);
          keys.push_back(key);
        } else if (a.Takes("--mode", &modeName)) {
          // The name is checked at once so the error names the option, and it is looked up again
          // when the path is built.
          if (!keyframes::ModeByName(modeName)) return Bad("--mode must be tile or planet");
        } else if (a.Takes("--size", &sizeText)) {
        } else if (a.Takes("--quality", &v)) {
          if (v == "low") quality = exporter::Quality::kLow;
          else if (v == "medium") quality = exporter::Quality::kMedium;
          else if (v == "high") quality = exporter::Quality::kHigh;
          else return Bad("--quality must be low, medium or high");
        } else if (a.Takes("--start", &v) || a.Takes("--end", &v)) {
          double s = 0;
          if (!ParseSeconds(v, &s)) return Bad(a.Word() + " needs a number of seconds");
          (a.Word() == "--start" ? startSeconds : endSeconds) = s;
        } else if (a.Takes("--bitrate", &v)) {
          char* end = nullptr;
          // Zero means no --bitrate was given, so the quality decides the rate.
          kbits = std::strtoll(v.c_str(), &end, 10);
          if (v.empty() || *end || kbits < 100 || kbits > 1000000) return Bad("--bitrate needs kbit/s from 100 to 1000000");
        } else if (a.Is("--overwrite")) {
          overwrite = true;
        } else {
          return a.Unknown();
        }
        return std::nullopt;
      });
  if (status) return *status;
  // Exactly two names are needed: the first is IN and the second OUT.
  if (names.size() != 2) return Bad(std::string(names.size() < 2 ? "IN and OUT.mp4 are needed" : "more than IN and OUT") +
                                    "\nusage: kuvo-cli " + kUsage);
  const std::string& input = names[0];
  const std::string& output = names[1];

  exporter::FrameSize size;
  char tail = 0;
  // The %c catches trailing text: "1920x1080" makes sscanf return 2, while "1920x1080p" returns 3
  // and is refused.
  if (std::sscanf(sizeText.c_str(), "%dx%d%c", &size.width, &size.height, &tail) != 2 ||
      !exporter::FrameSizeAllowed(size)) {
    return Bad("--size needs WxH, each even, from 16 to 4096");
  }
  if (startSeconds && endSeconds && *endSeconds <= *startSeconds) return Bad("--end must come after --start");

  // The path, read and checked the way the library and the window read it.
  keyframes::ViewPath path;
  std::string error;
  // True when both are empty or both are given; exactly one source of keys is allowed.
  if (!pathFile.empty() == !keys.empty()) return Bad("give either --path or --key");
  if (!pathFile.empty()) {
    if (!keyframes::LoadViewPath(pathFile, &path, &error)) return Bad(error);
    // With --path, --mode may only repeat the path's own mode.
    if (!modeName.empty() && *keyframes::ModeByName(modeName) != path.mode) {
      return Bad("--mode " + modeName + " differs from the path's mode " + keyframes::ModeName(path.mode));
    }
  } else {
    // A stable sort keeps keys that share a time in the order they were given.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    keyframes::ViewPath given{modeName.empty() ? keyframes::PathMode::kTile : *keyframes::ModeByName(modeName), keys};
    // The keys go through text and back, so they pass the same checks as a path file; after
    // sorting, their positions count in time order, as the message says.
    if (!keyframes::ReadViewPath(keyframes::WriteViewPath(given), &path, &error)) {
      return Bad("--key: " + error + " (keys counted in time order from 0)");
    }
  }

  if (!ReportInputProblem("reframe", input, MediaKind::kMp4)) return 1;
  std::optional<int64_t> startMs, lengthMs;
  // Seconds become rounded milliseconds, and the end becomes a length from the start: --start 2
  // --end 5.5 gives startMs 2000 and lengthMs 3500, while --end 5.5 alone gives 5500.
  if (startSeconds) startMs = std::llround(*startSeconds * 1000);
  if (endSeconds) lengthMs = std::llround(*endSeconds * 1000) - startMs.value_or(0);

  engine::EngineTable table;
  if (!BindConversionLibrary(&table)) return 1;
  exporter::ReframeRequest request;
  request.input = LibraryPath(input);
  request.output = LibraryPath(output);
  // The checked path is written out again, so the library receives it in the normalized form.
  request.pathJson = keyframes::WriteViewPath(path);
  request.size = size;
  request.quality = quality;
  request.startMs = startMs;
  request.lengthMs = lengthMs;
  request.kbitsPerSecond = kbits;
  request.replaceExisting = overwrite;
  exporter::LibraryJob job = exporter::BuildReframeJob(request);
  job.outputPath = output;
  // RunLibraryJob's result is the command's exit status.
  return RunLibraryJob(table, std::move(job));
}

const bool registered =
    RegisterCommand({"reframe", kUsage, "render a 360 video along a keyframe path into a flat MP4", &RunReframe});

}  // namespace
}  // namespace kuvo::cli
