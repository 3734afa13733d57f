/*
 * Decides whether the converter can take a file. Two lens tables serve as scratch for a probe
 * bounded by kProbeTimeLimit; its camera type then becomes the converter's result code, and any
 * file not ready is checked for being already stitched, which separates that verdict from not
 * qualified.
 */
#include "export/input_check.h"

#include <memory>
#include <new>

#include "calibration/spherical_metadata.h"
#include "engine/camera_probe_task.h"

namespace kuvo::exporter {

namespace {
constexpr size_t kTableFloats = 18824;  // one dual-fisheye lens table
constexpr int32_t kCameraStoredHigh = 512;
}  // namespace

InputCheck CheckConvertInput(const std::string& path, bool isImage) {
  InputCheck check;
  // The tables exist only for the probe and are freed on return.
  std::unique_ptr<float[]> tableA(new (std::nothrow) float[kTableFloats]);
  std::unique_ptr<float[]> tableB(new (std::nothrow) float[kTableFloats]);
  if (!tableA || !tableB) {
    check.result = -1;
    check.verdict = InputVerdict::kOutOfMemory;
    return check;
  }
  CameraProbe probe;
  const int decided = ProbeCameraFileWithin(isImage, path, tableA.get(), tableB.get(), &probe);
  // A timed-out probe keeps the defaults, result 2 and kNotQualified, with only the refusal added.
  if (decided == kProbeTimedOut) {
    check.refusal = "it could not be examined within " + std::to_string(kProbeTimeLimit.count() / 1000) + " seconds";
    return check;
  }
  // A refused structure still has its probe values filled in below.
  if (probe.structure.verdict != Mp4Structure::kPlausible) check.refusal = DescribeRefusal(probe);
  check.cameraType = probe.nCameraType;
  check.width = probe.nWidth;
  check.height = probe.nHeight;
  check.tableResult = probe.nTableResult;
  check.tooLarge = probe.bTooLarge;
  if (probe.nCameraType == 1 || probe.nCameraType == 2) {
    check.result = probe.bLensTables ? 0 : 1;
  } else if (probe.nCameraType == kCameraStoredHigh) {
    check.result = 0;
    check.streamCopy = !isImage;
  } else {
    check.result = 2;
  }
  if (check.result == 0) {
    check.verdict = InputVerdict::kReady;
  } else {
    // An empty path reaches the stitched checks as null.
    const char* p = path.empty() ? nullptr : path.c_str();
    const bool stitched = (isImage ? IsStitchedJpeg(p) : IsStitchedMp4(p)) != 0;
    check.verdict = stitched ? InputVerdict::kAlreadyStitched : InputVerdict::kNotQualified;
  }
  return check;
}

}  // namespace kuvo::exporter
