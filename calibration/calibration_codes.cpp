/*
 * Turns a calibration result code into a short English phrase for diagnostics and the command
 * line, and any code without a case gets "unknown result".
 */
#include "calibration/calibration_codes.h"

namespace kuvo {

const char* DescribeCalibrationResult(int32_t code) {
  // Some enum names share a number (1007, 1009 and 1010 also name ReadJpegCameraMode failures), so
  // each number can appear as only one case and its text must serve both names, as the 1007 text
  // does by naming the missing lens item too.
  switch (code) {
    case kCalibOk: return "success";
    // A success code that has no enumerator among the shown ones, so it is matched by its number.
    case 1: return "success; the lens circle changed, or the camera needs no lens tables";
    case kCalibDecryptFailed: return "the calibration record could not be decrypted";
    case kCalibNoPath: return "no path given, or no usable calibration record in the photo";
    case kCalibCannotRead:
      return "no calibration record: the file cannot be read, holds no sync word or an "
             "empty Base64 text, or does not fit in memory";
    case kCalibEmptyFile: return "the file is empty";
    case kCalibNoUserData: return "no user-data box in the video";
    case kCalibNoExif: return "no Exif segment in the photo";
    case kCalibNoSyncWord: return "no sync word in the payload";
    case kCalibOutOfMemory: return "out of memory";
    case kCalibEmptyBase64: return "the Base64 text decodes to nothing, or the lens item is missing";
    case kCalibDecryptError: return "decryption failed";
    case kCalibLensItemBad: return "lens item missing or of the wrong length";
    case kCalibCameraTypeMissing: return "camera-type item missing";
    case kCalibChromaUnsupported: return "unsupported chroma layout";
    case kCalibFrameNotTwoToOne: return "frame width is not twice the frame height";
    case kCalibNoCameraType: return "no camera-type item in the calibration record";
    case kCalibLensValuesBad:
      return "the lens values in the calibration record are impossible (not finite, negative or out of range)";
    default: return "unknown result";
  }
}

}  // namespace kuvo
