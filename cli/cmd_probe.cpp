// kuvo-cli probe [--json] FILE: what the player would make of a file before
// opening it: the camera type from its calibration record, whether it is an
// already stitched panorama, and its frame size; with --dump-tables, the lens
// tables it would build, as raw float32 files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calibration/calibration_codes.h"
#include "calibration/camera_file.h"
#include "mp4/input_file.h"
#include "calibration/input_check.h"
#include "calibration/spherical_metadata.h"
#include "cli/command.h"
#include "cli/json_text.h"
#include "cli/lens_table_dump.h"
#include "engine/camera_probe_task.h"
#include "mp4/structure_check.h"
#include "jpeg/image_size.h"
#include "jpeg/jpeg_codec.h"

namespace kuvo::cli {

namespace {

// Printed for any argument the loop below does not accept, since probe has no per-option messages.
constexpr char kUsage[] = "probe [--json] [--dump-tables DIR] [--] FILE";

// Everything learnt about one file; decision starts at 1, so a file whose examination never set it
// reads as refused.
struct Probe {
  std::string path;
  bool image = false;
  CameraTypeReport record;
  bool stitched = false;
  int width = 0;
  int height = 0;
  // The player's own decision (ProbeCameraFile): 0 shown, 1 refused.
  int decision = 1;
  CameraProbe player;
};

// The short form written in JSON; SourceWords gives the sentence form for text output, and kNone
// gives "none" in both.
const char* SourceName(RecordSource source) {
  switch (source) {
    case RecordSource::kMp4UserData: return "mp4-user-data";
    case RecordSource::kJpegExif: return "jpeg-exif";
    case RecordSource::kPlainFile: return "plain-file";
    case RecordSource::kNone: break;
  }
  return "none";
}

const char* SourceWords(RecordSource source) {
  switch (source) {
    case RecordSource::kMp4UserData: return "MP4 user-data box";
    case RecordSource::kJpegExif: return "JPEG Exif segment";
    case RecordSource::kPlainFile: return "whole file read as a calibration file";
    case RecordSource::kNone: break;
  }
  return "none";
}

// What the value ReadCameraType returned means.
std::string CameraTypeMeaning(const CameraTypeReport& r) {
  switch (r.cameraType) {
    case kCameraSingleFisheye: return "single fisheye";
    case kCameraDualFisheye: return "dual fisheye";
    // Only a stored type at or above the threshold gets this wording; any other case falls through
    // to the generic "no lens tables" text.
    case kCameraReportedHigh:
      if (r.hasCameraType && r.storedType >= kCameraHighThreshold) {
        return "camera type " + std::to_string(r.storedType) + ", reported as 512: played without lens tables";
      }
      break;
    case kCalibDecryptFailed:
    case kCalibCannotRead:
    case kCalibEmptyFile:
    case kCalibNoCameraType: {
      std::string words = DescribeCalibrationResult(r.cameraType);
      // 1001 covers several failures; name the one that happened.
      if (r.cameraType == kCalibCannotRead && r.pipelineResult != kCalibOk) {
        words = std::string(DescribeCalibrationResult(r.pipelineResult)) + " (" +
                std::to_string(r.pipelineResult) + ")";
      }
      return words;
    }
    default: break;
  }
  return "camera type " + std::to_string(r.cameraType) + ": no lens tables";
}

// What the player does with the file: its own decision, not a guess from
// the camera type.
const char* Verdict(const Probe& p) {
  // Checks go in order: damaged structure, then too large, then a failed lens record (nTableResult
  // 1000 or above), then any other refusal. Only a shown file is classed by camera type, and a
  // shown file of any other type counts as already stitched.
  const int32_t type = p.player.nCameraType;
  if (p.player.structure.verdict != Mp4Structure::kPlausible) return "refused-damaged";
  if (p.player.bTooLarge) return "refused-too-large";
  if (p.decision != 0 && p.player.nTableResult >= 1000) return "refused-lens-record";
  if (p.decision != 0) return "not-from-a-qualified-camera";
  if (type == kCameraSingleFisheye || type == kCameraDualFisheye) return "fisheye";
  if (type == kCameraReportedHigh) return "accepted-without-lens-tables";
  return "already-stitched";
}

std::string VerdictWords(const Probe& p) {
  const std::string verdict = Verdict(p);
  if (verdict == "fisheye") return "the player builds lens tables and shows the fisheye footage on a sphere";
  if (verdict == "already-stitched") return "This file is already stitched! It plays as a panorama";
  if (verdict == "accepted-without-lens-tables") return "the player accepts the file without lens tables";
  if (verdict == "not-from-a-qualified-camera") return "This file is not captured by a qualified camera!";
  // All refusals take their wording from DescribeRefusal.
  return DescribeRefusal(p.player);
}

void PrintJson(const Probe& p, const LensTableDump* dump) {
  const CameraTypeReport& r = p.record;
  json::Object o;
  o.SetName("file", "file_bytes_hex", p.path);
  o.SetString("kind", p.image ? "image" : "video");
  o.SetInt("camera_type", r.cameraType);
  o.SetString("camera_type_meaning", CameraTypeMeaning(r));
  o.SetString("record_source", SourceName(r.source));
  o.SetInt("record_result", r.pipelineResult);
  o.SetString("record_result_meaning", DescribeCalibrationResult(r.pipelineResult));
  // 0 when the record carries no lens item, whatever lensSize holds.
  o.SetInt("lens_item_bytes", r.hasLens ? r.lensSize : 0);
  o.SetBool("stitched", p.stitched);
  o.SetInt("width", p.width);
  o.SetInt("height", p.height);
  o.SetString("verdict", Verdict(p));
  o.SetBool("player_shows", p.decision == 0);
  o.SetString("player", VerdictWords(p));
  if (dump) {
    json::Object tables;
    tables.SetBool("built", dump->builderRan);
    tables.SetInt("result", dump->result);
    tables.SetInt("rows", dump->rows);
    json::Array files, filesHex;
    bool anyReplaced = false;
    // files_bytes_hex is added only when some name had characters replaced in its text form; plain
    // names give just "files".
    for (const std::string& file : dump->files) {
      bool replaced = false;
      files.AppendString(file, &replaced);
      filesHex.AppendString(json::Hex(file));
      anyReplaced = anyReplaced || replaced;
    }
    tables.SetArray("files", files);
    if (anyReplaced) tables.SetArray("files_bytes_hex", filesHex);
    if (!dump->error.empty()) tables.SetName("error", "error_bytes_hex", dump->error);
    o.SetObject("lens_tables", tables);
  }
  const std::string text = o.Text();
  // One JSON object on a single line per run.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void PrintTableDump(const Probe& p, const LensTableDump& dump) {
  // The builder did not run, so no files were written for this camera type.
  if (!dump.builderRan) {
    std::printf("Lens tables:  none for camera type %d\n", p.record.cameraType);
    return;
  }
  std::printf("Lens tables:  builder result %d (%s)", dump.result, DescribeCalibrationResult(dump.result));
  for (size_t i = 0; i < dump.files.size(); ++i) {
    // The first file follows "; wrote" and later ones follow ",": two files print as "; wrote A,
    // B".
    std::printf("%s %s", i ? "," : "; wrote", dump.files[i].c_str());
  }
  if (!dump.files.empty()) std::printf(" (%d rows of 181 pairs each)", dump.rows);
  std::printf("\n");
}

void PrintWords(const Probe& p) {
  const CameraTypeReport& r = p.record;
  std::printf("File:         %s\n", p.path.c_str());
  std::printf("Kind:         %s\n", p.image ? "still image" : "video");
  std::printf("Camera type:  %d (%s)\n", r.cameraType, CameraTypeMeaning(r).c_str());
  std::printf("Record:       %s", SourceWords(r.source));
  // The size is shown only when a payload was read.
  if (r.payloadSize > 0) std::printf(", %d bytes", r.payloadSize);
  if (r.hasLens) std::printf("; lens item of %u bytes", unsigned{r.lensSize});
  std::printf("\n");
  std::printf("Stitched:     %s\n", p.stitched ? "yes, an equirectangular panorama" : "no");
  // Either side at 0 means the size is unknown.
  if (p.width > 0 && p.height > 0) {
    std::printf("Frame size:   %d x %d\n", p.width, p.height);
  } else {
    std::printf("Frame size:   unknown (MediaInfo unavailable or no %s stream)\n", p.image ? "image" : "video");
  }
  std::printf("Player:       %s\n", VerdictWords(p).c_str());
}

// Its own loop rather than WalkArguments: one FILE only and --dump-tables at most once. "--help"
// is not special here and gets the usage line with 2.
int RunProbe(int argc, char** argv) {
  bool json = false;
  const char* path = nullptr;
  const char* dumpDir = nullptr;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    // argv[i][1] != 0 leaves a lone "-" as a name.
    const bool option = !optionsEnded && argv[i][0] == '-' && argv[i][1] != 0;
    if (option && !std::strcmp(argv[i], "--")) {
      optionsEnded = true;
    } else if (option && !std::strcmp(argv[i], "--json")) {
      json = true;
    } else if (option && !std::strcmp(argv[i], "--dump-tables") && i + 1 < argc && !dumpDir) {
      dumpDir = argv[++i];
    } else if (!path && !option) {
      path = argv[i];
    } else {
      std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
      return 2;
    }
  }
  if (!path) {
    std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
    return 2;
  }
  // Probe looks into any readable file (a plain calibration file too); only
  // a file it cannot read at all is refused, with the reason.
  {
    int error = 0;
    const InputProblem problem = CheckInputFile(path, &error);
    // Only an unreadable or missing file stops here; an empty file or a file of another kind is
    // still probed.
    if (problem != InputProblem::kNone && problem != InputProblem::kOtherKind && problem != InputProblem::kEmpty) {
      std::fprintf(stderr, "kuvo-cli probe: %s: %s%s%s\n", path, DescribeInputProblem(problem), error ? ": " : "",
                   error ? std::strerror(error) : "");
      return 1;
    }
  }
  Probe p;
  p.path = path;
  p.image = IsStillImagePath(path);
  // The player's decision first: it looks at the structure before any
  // media library does, and it is bounded in time.
  p.decision = ProbeCameraFileWithin(p.image, path, nullptr, nullptr, &p.player);
  if (p.decision == kProbeTimedOut) {
    std::fprintf(stderr, "kuvo-cli probe: %s could not be examined within %lld seconds; the player refuses it\n",
                 path, static_cast<long long>(kProbeTimeLimit.count() / 1000));
    std::fflush(nullptr);
    // The examination still runs inside a media library; it ends with us.
    std::_Exit(1);
  }
  ReadCameraTypeReport(path, &p.record);
  // Only an answer of exactly 1 counts as stitched.
  p.stitched = IsStitchedFile(path) == 1;
  // A JPEG's own header gives its size without loading a media library.
  if (!p.image || jpeg::ReadImageSize(path, &p.width, &p.height) != jpeg::kOk) {
    p.width = p.player.nWidth;
    p.height = p.player.nHeight;
  }
  // The tables come from the same builders, readers and frame size as the
  // player uses when it opens the file.
  LensTableDump dump;
  // The camera type and frame size passed are the ones found above, so the dump matches what was
  // reported.
  if (dumpDir) dump = DumpLensTables(dumpDir, path, p.record.cameraType, p.image, p.width, p.height);
  if (json) {
    PrintJson(p, dumpDir ? &dump : nullptr);
  } else {
    PrintWords(p);
    if (dumpDir) PrintTableDump(p, dump);
  }
  // A failed dump makes the exit status 1 even though the report was printed; without
  // --dump-tables the error stays empty.
  if (!dump.error.empty()) {
    std::fprintf(stderr, "kuvo-cli probe: %s\n", dump.error.c_str());
    return 1;
  }
  return 0;
}

// Registered like the other commands at static initialisation; probe's one-line description goes
// with its usage.
const bool registered =
    RegisterCommand({"probe", kUsage, "camera type, stitched or not, and frame size of a file", &RunProbe});

}  // namespace

}  // namespace kuvo::cli
