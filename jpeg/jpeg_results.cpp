/*
 * Turns each codec result code into a fixed English message for reporting, and gives any other
 * value a generic text.
 */
#include "jpeg/jpeg_codec.h"

namespace kuvo::jpeg {

// Each result is a string literal, so the pointer stays valid for the whole program and must not
// be freed.
const char* DescribeResult(int32_t code) {
  switch (code) {
    case kOk: return "success";
    case kBadArgument: return "bad argument or property of the wrong size";
    case kOutOfMemory: return "out of memory";
    case kUnsupported: return "the JPEG uses an unsupported or unknown marker or coding process";
    case kDataEnded: return "the JPEG data ended early";
    case kWriteFailed: return "the output file could not be written";
    case kNotAvailable: return "the requested rows are not available";
    case kTooLarge: return "the picture declares a size larger than 16384 pixels a side or 134 million pixels";
    case kDamaged: return "the picture's data is damaged or cut short; parts of it are filled in";
    default: return "unknown JPEG codec result";
  }
}

}  // namespace kuvo::jpeg
