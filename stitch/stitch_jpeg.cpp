// StitchJpeg: record -> decode (while the maps are built on other cores) ->
// remap strip by strip on the helper threads while this thread encodes the
// strips already done, in order.
#include "stitch/stitch_jpeg.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "calibration/calibration_codes.h"
#include "calibration/camera_file.h"
#include "calibration/lens_records.h"
#include "jpeg/image_size.h"
#include "jpeg/jpeg_codec.h"
#include "platform/safe_output.h"
#include "stitch/lattice_cache.h"
#include "stitch/lattice_maps.h"
#include "stitch/lattice_reach.h"
#include "stitch/parallel_for.h"
#include "stitch/photo_picture.h"
#include "stitch/picture_stitch.h"
#include "stitch/quarter_turn.h"
#include "stitch/remap.h"
#include "stitch/stitch_maps.h"

namespace kuvo {
namespace {

using stitch::Picture420;
using stitch::StitchMaps;

constexpr int kStripRows = 16;
// Internal: the decoder failed while strips waited for it; its own result
// is what the caller sees.
constexpr int32_t kStitchSourceFailed = -2;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct EncoderCloser {
  void operator()(jpeg::Encoder* e) const { jpeg::DestroyEncoder(e); }
};

int QualityFor(int32_t mode) { return mode == 0 ? 90 : (mode == 1 ? 99 : 100); }

// What the record says, read before the photo is decoded.
using Camera = stitch::CameraLenses;

int32_t StitchResultFor(OutputStatus status) {
  switch (status) {
    case OutputStatus::kOk: return 0;
    case OutputStatus::kExists: return kStitchOutputExists;
    case OutputStatus::kSameAsInput: return kStitchOutputIsInput;
    case OutputStatus::kNotAFile: return kStitchOutputNotAFile;
    case OutputStatus::kCannotCreate: return kStitchCannotCreateOutput;
    case OutputStatus::kWriteFailed: return jpeg::kWriteFailed;
  }
  return jpeg::kWriteFailed;
}

// Prepares the maps on a helper thread while the caller decodes: the
// lattice of a dual-fisheye photo (as video frames use), per-sample maps of
// a single-fisheye one.
class MapBuild {
 public:
  MapBuild(const Camera& camera, int width, int height, int rotation) {
    if (camera.type == 0) return;
    dual_ = camera.type == kCameraDualFisheye;
    key_ = {&camera.dual, width, height, rotation};
    thread_ = std::thread([this, &camera, width, height, rotation] {
      if (dual_) {
        if (stitch::LoadCachedLattice(key_, &lattice_)) return;
        result_ = stitch::BuildDualFisheyeLattice(camera.dual, width, height, rotation, &lattice_);
        built_ = result_ == 0;
        return;
      }
      const stitch::MapOptions options{8, std::max(1, stitch::DefaultThreadCount() - 1)};
      result_ = stitch::BuildSingleFisheyeMaps(camera.single, width, height, rotation, options, &maps_);
    });
  }
  ~MapBuild() {
    Wait();
    FinishKeeping();
  }
  int Wait() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }
  // Keeps freshly built maps for the next photo of the same camera, on a
  // thread of its own beside the remap and the encoding, which only read
  // them: the store is not added to this photo's time.
  void StartKeeping() {
    if (Wait() != 0 || !built_) return;
    keeper_ = std::thread([this] { stitch::StoreCachedLattice(key_, lattice_); });
  }
  void FinishKeeping() {
    if (keeper_.joinable()) keeper_.join();
  }
  const stitch::LatticeMaps& lattice() const { return lattice_; }
  int width() const { return dual_ ? lattice_.width : maps_.width; }
  int height() const { return dual_ ? lattice_.height : maps_.height; }

  // Remaps destination rows [first, end).
  void RemapStrip(const stitch::SourcePicture& in, const stitch::DestinationPicture& out, int first, int end) const {
    if (dual_) stitch::RemapLatticeRows(lattice_, in, out, first, end);
    else stitch::RemapRows(maps_, in, out, first, end);
  }

 private:
  bool dual_ = false;
  bool built_ = false;
  stitch::LatticeKey key_;
  stitch::LatticeMaps lattice_;
  StitchMaps maps_;
  int result_ = 0;
  std::thread thread_;
  std::thread keeper_;
};

// Remaps strips on helper threads and hands them to `encodeStrip` in order;
// this thread remaps too whenever the next strip is not ready yet.
// `sourceReady(s)` waits until the source rows strip s reads are decoded;
// false when decoding failed first.
template <typename SourceReady, typename EncodeStrip>
int32_t RemapAndEncode(const MapBuild& build, const Picture420& source, const stitch::DestinationPicture& out,
                       SourceReady&& sourceReady, EncodeStrip&& encodeStrip) {
  if (!sourceReady(0)) return kStitchSourceFailed;
  const stitch::SourcePicture in{{source.planes[0], source.planes[1], source.planes[2]},
                                 {source.strides[0], source.strides[1], source.strides[2]}};
  const int height = build.height();
  const int strips = (height + kStripRows - 1) / kStripRows;
  std::atomic<bool> sourceFailed{false};
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[strips]);
  for (int s = 0; s < strips; ++s) done[s] = false;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  const int helperCount = std::min(strips, std::max(1, stitch::DefaultThreadCount() - 1));
  auto remapOne = [&] {
    const int s = next++;
    if (s >= strips) return false;
    if (sourceFailed || !sourceReady(s)) sourceFailed = true;
    else build.RemapStrip(in, out, s * kStripRows, std::min(height, (s + 1) * kStripRows));
    {
      const std::lock_guard<std::mutex> lock(mutex);
      done[s] = true;
    }
    finished.notify_one();
    return true;
  };
  std::vector<std::thread> helpers;
  for (int t = 0; t < helperCount; ++t)
    helpers.emplace_back([&] {
      while (!stop && remapOne()) {
      }
    });
  int32_t rc = 0;
  for (int s = 0; s < strips && rc == 0; ++s) {
    while (!done[s] && remapOne()) {
    }
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return done[s].load(); });
    }
    rc = sourceFailed ? kStitchSourceFailed : encodeStrip(s * kStripRows, std::min(kStripRows, height - s * kStripRows));
  }
  stop = true;
  for (std::thread& helper : helpers) helper.join();
  return rc;
}

int32_t Stitch(const char* inputPath, const char* outputPath, int32_t rotation, int32_t qualityMode,
               bool replaceExisting, std::string* why) {
  if (!inputPath || !outputPath) return kStitchNoPath;
  if (!IsQuarterTurn(rotation)) return jpeg::kBadArgument;
  Camera camera;
  if (const int32_t refused = stitch::ReadPhotoLenses(inputPath, &camera); refused != kCalibOk) return refused;

  File input(std::fopen(inputPath, "rb"));
  if (!input) return kStitchCannotOpenInput;
  int32_t size[2] = {};
  int32_t rc = jpeg::ReadImageSize(input.get(), &size[0], &size[1]);
  if (rc != 0) return rc;
  if (camera.type == 0 && size[0] != 2 * size[1]) return kStitchNotPanorama;
  if (std::fseek(input.get(), 0, SEEK_SET) != 0) return kStitchCannotOpenInput;

  // Refused outputs are refused before the work; nothing is written under
  // the output's name until the picture is complete.
  SafeOutput output;
  OutputOptions rules;
  rules.replaceExisting = replaceExisting;
  rules.inputs = {inputPath};
  if (const OutputStatus status = output.Open(outputPath, rules); status != OutputStatus::kOk) {
    if (why) *why = output.Describe(status);
    return StitchResultFor(status);
  }

  // The maps need only the sizes; build them while the photo decodes. A
  // dual-fisheye photo is remapped and encoded strip by strip as soon as the
  // rows each strip reads are decoded, so all stages overlap.
  const int evenWidth = (size[0] + 1) & ~1, evenHeight = (size[1] + 1) & ~1;
  MapBuild build(camera, evenWidth, evenHeight, rotation);
  Picture420 source;
  stitch::DecodeProgress progress;
  int32_t decodeResult = 0;
  const bool streamed = camera.type == kCameraDualFisheye;
  std::thread decoder;
  struct Joiner {
    std::thread& thread;
    ~Joiner() {
      if (thread.joinable()) thread.join();
    }
  } joiner{decoder};
  // Waits for the decoder and closes the input; the decoder's result.
  auto decoded = [&] {
    if (decoder.joinable()) decoder.join();
    input.reset();
    return decodeResult;
  };
  if (streamed) {
    decoder = std::thread([&] { decodeResult = stitch::DecodePicture420(input.get(), &source, &progress); });
  } else {
    decodeResult = stitch::DecodePicture420(input.get(), &source);
    input.reset();
  }
  const int mapResult = build.Wait();
  if (mapResult != 0 || !streamed) {
    if ((rc = decoded()) != 0) return rc;
  }
  if (mapResult == kCalibOutOfMemory) return kStitchOutOfMemory;
  if (mapResult != 0) return mapResult;
  // Maps that are right for the camera are worth keeping whatever becomes of
  // this photo.
  build.StartKeeping();
  std::vector<int> sourceRows;
  if (streamed) sourceRows = stitch::SourceRowsForStrips(build.lattice(), kStripRows);
  auto sourceReady = [&](int strip) {
    return !streamed || progress.WaitFor(std::max(1, sourceRows[static_cast<size_t>(strip)]));
  };

  // Unmapped photos are written from the decoded planes as they stand.
  Picture420 stitched;
  const Picture420* picture = &source;
  int outWidth = source.width, outHeight = source.width / 2;
  if (camera.type != 0) {
    outWidth = build.width();
    outHeight = build.height();
    if (!stitched.Allocate(outWidth, outHeight)) return kStitchOutOfMemory;
    picture = &stitched;
  }

  FILE* stream = output.Stream();
  if (!stream) return kStitchOutOfMemory;
  const jpeg::FrameDescription frame{stream, outWidth, outHeight,
                                     {picture->planes[0], picture->planes[1], picture->planes[2]},
                                     {picture->strides[0], picture->strides[1], picture->strides[2]},
                                     jpeg::MallocAllocator()};
  jpeg::Encoder* rawEncoder = nullptr;
  rc = jpeg::CreateEncoder(frame, &rawEncoder);
  const std::unique_ptr<jpeg::Encoder, EncoderCloser> encoder(rawEncoder);
  const int32_t quality = QualityFor(qualityMode), accurate = 1, unused = 0, panorama = 1;
  if (rc == 0) rc = jpeg::SetEncoderProperty(rawEncoder, jpeg::kEncQuality, &quality, 4);
  if (rc == 0) rc = jpeg::SetEncoderProperty(rawEncoder, jpeg::kEncPanorama, &panorama, 4);
  if (rc == 0) rc = jpeg::SetEncoderProperty(rawEncoder, jpeg::kEncDctVariant, &accurate, 4);
  if (rc == 0) rc = jpeg::SetEncoderProperty(rawEncoder, 0x200F, &unused, 4);
  if (rc == 0) {
    auto encodeStrip = [&](int first, int count) { return jpeg::Encode(rawEncoder, first, count); };
    if (camera.type == 0) {
      rc = encodeStrip(0, outHeight);
    } else {
      const stitch::DestinationPicture out{{stitched.planes[0], stitched.planes[1], stitched.planes[2]},
                                           {stitched.strides[0], stitched.strides[1], stitched.strides[2]}};
      rc = RemapAndEncode(build, source, out, sourceReady, encodeStrip);
    }
  }
  // A decoding failure outranks what it caused, even one in rows no strip read.
  if (const int32_t result = decoded(); result != 0) return result;
  if (rc == 0) rc = jpeg::EndEncoding(rawEncoder);
  if (rc == jpeg::kWriteFailed && why) {
    // The stream's error is what the file system said (a full disk).
    *why = std::string("writing ") + outputPath + " failed: " + std::strerror(errno ? errno : EIO);
  }
  if (rc != 0) return rc;  // the SafeOutput removes what was written
  if (const OutputStatus status = output.Commit(); status != OutputStatus::kOk) {
    if (why) *why = output.Describe(status);
    return StitchResultFor(status);
  }
  // Kept, so the user can look at it, but not called a success.
  return source.damaged ? jpeg::kDamaged : 0;
}

}  // namespace

int32_t StitchJpeg(const char* inputPath, const char* outputPath, int32_t rotation, int32_t qualityMode,
                   bool replaceExisting, std::string* why) {
  try {
    return Stitch(inputPath, outputPath, rotation, qualityMode, replaceExisting, why);
  } catch (const std::bad_alloc&) {
    return kStitchOutOfMemory;
  } catch (const std::system_error&) {  // no thread could be started
    return kStitchOutOfMemory;
  }
}

int32_t StitchJpeg(const char* inputPath, const char* outputPath, int32_t rotation, int32_t qualityMode) {
  return StitchJpeg(inputPath, outputPath, rotation, qualityMode, true);
}

const char* DescribeStitchResult(int32_t code) {
  switch (code) {
    case 0: return "success";
    case kStitchNoPath: return "no input or output path given";
    case kStitchCannotOpenInput: return "the input photo cannot be opened";
    case kStitchOutOfMemory: return "out of memory";
    case kStitchCannotCreateOutput: return "the output file cannot be created in its folder";
    case kStitchChromaUnsupported: return "the photo's chroma layout is not 4:2:0, 4:2:2 or 4:4:4";
    case kStitchNotPanorama: return "the photo has no calibration record and is not a 2:1 panorama";
    case kStitchOutputExists: return "the output file exists already (give --overwrite to replace it)";
    case kStitchOutputIsInput: return "the output is the input file itself; it is not written over";
    case kStitchOutputNotAFile: return "the output names a folder or another thing that is not a file";
    case kCalibModeLensBad: return "the photo's lens item is missing or of the wrong length";
    case kCalibModeTypeBad: return "the photo's calibration record names no camera type that is stitched (1 or 2)";
    case kCalibModeUuidBad: return "the photo's calibration record has no usable camera id";
    default: return code >= 0x8000 ? jpeg::DescribeResult(code) : DescribeCalibrationResult(code);
  }
}

}  // namespace kuvo
