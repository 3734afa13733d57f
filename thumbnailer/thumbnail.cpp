// The photo half of the thumbnails, and what both halves share.
#include "thumbnailer/thumbnail.h"

#include <cstdio>
#include <memory>

#include "calibration/calibration_codes.h"
#include "calibration/input_check.h"
#include "calibration/picture_limits.h"
#include "jpeg/image_size.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/picture_stitch.h"
#include "thumbnailer/picture_scale.h"

namespace kuvo::thumbnailer {

namespace {

// Lets the unique_ptr close the file on every return from PhotoThumbnail, including each early
// failure that follows a successful fopen.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Stores the reason and returns false, so each failure path stays a single return statement.
bool Fail(std::string* why, const std::string& text) {
  *why = text;
  return false;
}

}  // namespace

bool FinishThumbnail(const stitch::CameraLenses& lenses, stitch::Picture420 picture, bool fullRange, int size,
                     RgbPicture* thumbnail, std::string* why) {
  // Any nonzero lens type is stitched into a new picture, which then replaces the decoded one;
  // type 0 goes straight to the reduction.
  if (lenses.type != 0) {
    stitch::Picture420 stitched;
    if (const int32_t rc = stitch::StitchPicture(lenses, picture, &stitched); rc != 0) {
      return Fail(why, std::string("it cannot be stitched: ") + DescribeCalibrationResult(rc));
    }
    picture = std::move(stitched);
  }
  int width = 0, height = 0;
  // The fit uses the stored size after any stitching, so a stitched picture is fitted by its own
  // shape rather than the camera picture's.
  FitInto(picture.storedWidth, picture.storedHeight, size, &width, &height);
  if (!ReducedRgb(picture, fullRange, width, height, thumbnail)) return Fail(why, "out of memory");
  return true;
}

namespace {

// The smallest of the decoder's scales (1/8 .. 1) that still gives the
// thumbnail all the samples it shows.
int32_t ScaleFor(int width, int height, int size) {
  const int longest = width > height ? width : height;
  int32_t scale = 8;
  while (scale > 1 && longest / scale < size) scale /= 2;
  return scale;
}

bool PhotoThumbnail(const char* path, int size, RgbPicture* thumbnail, std::string* why) {
  stitch::CameraLenses lenses;
  // The calibration record is read first, so an unusable one fails before any decoding work.
  if (const int32_t rc = stitch::ReadPhotoLenses(path, &lenses); rc != kCalibOk) {
    return Fail(why, std::string("its calibration record cannot be used: ") + DescribeCalibrationResult(rc));
  }
  int32_t width = 0, height = 0;
  // The header size is read before decoding so ScaleFor can pick the decoder's divisor.
  if (const int32_t rc = jpeg::ReadImageSize(path, &width, &height); rc != 0) return Fail(why, jpeg::DescribeResult(rc));
  const std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) return Fail(why, "it cannot be opened");
  stitch::Picture420 picture;
  const int32_t rc = stitch::DecodePicture420(file.get(), &picture, nullptr, ScaleFor(width, height, size));
  // kCalibChromaUnsupported gets its own wording; every other code is described by the JPEG
  // reader.
  if (rc != 0) return Fail(why, rc == kCalibChromaUnsupported ? "its colour layout is not read" : jpeg::DescribeResult(rc));
  // A picture that decoded with damage is refused rather than thumbnailed.
  if (picture.damaged) return Fail(why, "its picture data is damaged");
  // JPEG samples span the full range, hence true.
  return FinishThumbnail(lenses, std::move(picture), true, size, thumbnail, why);
}

}  // namespace

ThumbnailKind ThumbnailKindOf(const char* path, std::string* why) {
  // The file itself is checked before its contents are sniffed, so an unreadable or empty file
  // reports that problem rather than an unknown kind.
  if (const InputProblem problem = CheckInputFile(path); problem != InputProblem::kNone) {
    *why = DescribeInputProblem(problem);
    return ThumbnailKind::kNone;
  }
  switch (SniffMediaKind(path)) {
    case MediaKind::kJpeg: return ThumbnailKind::kPhoto;
    case MediaKind::kMp4: return ThumbnailKind::kVideo;
    // An unknown kind falls out of the switch and is reported as kOtherKind.
    case MediaKind::kUnknown: break;
  }
  *why = DescribeInputProblem(InputProblem::kOtherKind);
  return ThumbnailKind::kNone;
}

bool MakePhotoThumbnail(const char* path, int size, RgbPicture* thumbnail, std::string* why) {
  // Both bounds are checked here, before any file is opened.
  if (size < kMinSize || size > kMaxSize) return Fail(why, "the size is out of range");
  return PhotoThumbnail(path, size, thumbnail, why);
}

}  // namespace kuvo::thumbnailer
