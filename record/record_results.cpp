#include "record/record_results.h"

#include "mp4/mp4_results.h"

namespace kuvo {

const char* DescribeRecordResult(int code) {
  switch (code) {
    case kRecordNoPath: return "no source or output named, or a recording is open already";
    case kRecordSourceUnreadable: return "the source cannot be read";
    case kRecordOutOfMemory: return "out of memory";
    case kRecordEncoderFailed: return "the H.264 encoder did not open";
    case kRecordThreadFailed: return "the encoder thread could not start";
    case kRecordNoVideoTrack: return "the source has no video track";
    case kRecordNoConverter: return "the conversion library or its rescale_csconvert is missing";
    case kRecordNothingRecorded: return "nothing was recorded";
    default: return DescribeMp4Result(code);
  }
}

}  // namespace kuvo
