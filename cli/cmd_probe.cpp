// kuvo-cli probe [--json] FILE: what the player would make of a file before
// opening it: the camera type from its calibration record, whether it is an
// already stitched panorama, and its frame size; with --dump-tables, the lens
// tables it would build, as raw float32 files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "calibration/calibration_codes.h"
#include "calibration/camera_file.h"
#include "mp4/input_file.h"
#include "calibration/spherical_metadata.h"
#include "cli/command.h"
#include "cli/lens_table_dump.h"
#include "engine/mediainfo_binding.h"
#include "jpeg/image_size.h"
#include "jpeg/jpeg_codec.h"

namespace kuvo::cli {

namespace {

constexpr char kUsage[] = "probe [--json] [--dump-tables DIR] FILE";

struct Probe {
  std::string path;
  bool image = false;
  CameraTypeReport record;
  bool stitched = false;
  int width = 0;
  int height = 0;
};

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

// What the player does with the file.
const char* Verdict(const Probe& p) {
  const int32_t type = p.record.cameraType;
  if (type == kCameraSingleFisheye || type == kCameraDualFisheye) return "fisheye";
  if (type == kCameraReportedHigh) return "accepted-without-lens-tables";
  return p.stitched ? "already-stitched" : "not-from-a-qualified-camera";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void PrintJson(const Probe& p, const LensTableDump* dump) {
  const CameraTypeReport& r = p.record;
  std::string tables;
  if (dump) {
    tables = ", \"lens_tables\": {\"built\": " + std::string(dump->builderRan ? "true" : "false") +
             ", \"result\": " + std::to_string(dump->result) + ", \"rows\": " + std::to_string(dump->rows) +
             ", \"files\": [";
    for (size_t i = 0; i < dump->files.size(); ++i) tables += (i ? ", " : "") + JsonString(dump->files[i]);
    tables += "]";
    if (!dump->error.empty()) tables += ", \"error\": " + JsonString(dump->error);
    tables += "}";
  }
  std::printf(
      "{\"file\": %s, \"kind\": \"%s\", \"camera_type\": %d, \"camera_type_meaning\": %s, "
      "\"record_source\": \"%s\", \"record_result\": %d, \"record_result_meaning\": %s, "
      "\"lens_item_bytes\": %d, \"stitched\": %s, \"width\": %d, \"height\": %d, \"verdict\": \"%s\"%s}\n",
      JsonString(p.path).c_str(), p.image ? "image" : "video", r.cameraType,
      JsonString(CameraTypeMeaning(r)).c_str(), SourceName(r.source), r.pipelineResult,
      JsonString(DescribeCalibrationResult(r.pipelineResult)).c_str(), r.hasLens ? r.lensSize : 0,
      p.stitched ? "true" : "false", p.width, p.height, Verdict(p), tables.c_str());
}

void PrintTableDump(const Probe& p, const LensTableDump& dump) {
  if (!dump.builderRan) {
    std::printf("Lens tables:  none for camera type %d\n", p.record.cameraType);
    return;
  }
  std::printf("Lens tables:  builder result %d (%s)", dump.result, DescribeCalibrationResult(dump.result));
  for (size_t i = 0; i < dump.files.size(); ++i) {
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
  if (r.payloadSize > 0) std::printf(", %d bytes", r.payloadSize);
  if (r.hasLens) std::printf("; lens item of %u bytes", unsigned{r.lensSize});
  std::printf("\n");
  std::printf("Stitched:     %s\n", p.stitched ? "yes, an equirectangular panorama" : "no");
  if (p.width > 0 && p.height > 0) {
    std::printf("Frame size:   %d x %d\n", p.width, p.height);
  } else {
    std::printf("Frame size:   unknown (MediaInfo unavailable or no %s stream)\n", p.image ? "image" : "video");
  }
  const char* verdict = Verdict(p);
  const char* words = !std::strcmp(verdict, "fisheye")
                          ? "the player builds lens tables and shows the fisheye footage on a sphere"
                      : !std::strcmp(verdict, "already-stitched")
                          ? "This file is already stitched! It plays as a panorama"
                      : !std::strcmp(verdict, "accepted-without-lens-tables")
                          ? "the player accepts the file without lens tables"
                          : "This file is not captured by a qualified camera!";
  std::printf("Player:       %s\n", words);
}

int RunProbe(int argc, char** argv) {
  bool json = false;
  const char* path = nullptr;
  const char* dumpDir = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--json")) {
      json = true;
    } else if (!std::strcmp(argv[i], "--dump-tables") && i + 1 < argc && !dumpDir) {
      dumpDir = argv[++i];
    } else if (!path && argv[i][0] != '-') {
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
  {
    InputFile file;
    errno = 0;
    if (!file.Open(path)) {
      const int error = errno;
      std::fprintf(stderr, "kuvo-cli probe: cannot open '%s': %s\n", path,
                   error ? std::strerror(error) : "not a regular file");
      return 1;
    }
  }
  Probe p;
  p.path = path;
  p.image = IsStillImagePath(path);
  ReadCameraTypeReport(path, &p.record);
  p.stitched = IsStitchedFile(path) == 1;
  // A JPEG's own header gives its size without loading a media library.
  if (!p.image || jpeg::ReadImageSize(path, &p.width, &p.height) != jpeg::kOk) {
    mediainfo::QueryFrameSize(p.path, p.image, &p.width, &p.height);
  }
  // The tables come from the same builders, readers and frame size as the
  // player uses when it opens the file.
  LensTableDump dump;
  if (dumpDir) dump = DumpLensTables(dumpDir, path, p.record.cameraType, p.image, p.width, p.height);
  if (json) {
    PrintJson(p, dumpDir ? &dump : nullptr);
  } else {
    PrintWords(p);
    if (dumpDir) PrintTableDump(p, dump);
  }
  if (!dump.error.empty()) {
    std::fprintf(stderr, "kuvo-cli probe: %s\n", dump.error.c_str());
    return 1;
  }
  return 0;
}

const bool registered =
    RegisterCommand({"probe", kUsage, "camera type, stitched or not, and frame size of a file", &RunProbe});

}  // namespace

}  // namespace kuvo::cli
