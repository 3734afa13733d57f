/*
 * Turns a recording result code into a sentence for the user, covering the recording's own codes
 * and the MP4 ones. Any code without its own case falls through to a generic encoder message that
 * carries the number, among them the no-path, out-of-memory and encoder codes.
 */
#include "record/record_results.h"

#include "mp4/mp4_results.h"

namespace kuvo {

std::string DescribeRecordResult(int code) {
  switch (code) {
    case kMp4Ok: return "recorded";
    case kRecordSourceUnreadable: return "the video being played cannot be read as an MP4 file";
    case kRecordNoVideoTrack: return "the video being played has no picture track";
    case kRecordNoConverter: return "the conversion library (libconvert.so) or its picture converter is missing";
    case kRecordNothingRecorded: return "less than one picture was recorded";
    case kRecordThreadFailed: return "the encoder thread could not start";
    case kMp4WriteFailed: return "the output file could not be written";
    case kMp4OutOfMemory: return "out of memory";
    default: break;
  }
  return "the H.264 encoder could not be set up (code " + std::to_string(code) + ")";
}

}  // namespace kuvo
