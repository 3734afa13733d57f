#include "jpeg/jpeg_codec.h"

namespace kuvo::jpeg {

const char* DescribeResult(int32_t code) {
  switch (code) {
    case kOk: return "success";
    case kBadArgument: return "bad argument or property of the wrong size";
    case kOutOfMemory: return "out of memory";
    case kUnsupported: return "the JPEG uses an unsupported or unknown marker or coding process";
    case kDataEnded: return "the JPEG data ended early";
    case kWriteFailed: return "the output file could not be written";
    case kNotAvailable: return "the requested rows are not available";
    default: return "unknown JPEG codec result";
  }
}

}  // namespace kuvo::jpeg
