/*
 * Maps each Mp4Result code to a short phrase for messages.
 */
#include "mp4/mp4_results.h"

namespace kuvo {

const char* DescribeMp4Result(int32_t code) {
  switch (code) {
    case kMp4Ok: return "done";
    case kMp4BadArgument: return "a missing or impossible argument";
    case kMp4OutOfMemory: return "out of memory";
    case kMp4BufferTooSmall: return "the buffer is too small for the sample";
    case kMp4SeekFailed: return "the file cannot be positioned";
    case kMp4ReadFailed: return "the file cannot be read as an MP4 file";
    case kMp4WriteFailed: return "writing the file failed";
    case kMp4EndOfTrack: return "the track has no more samples";
    // Any other number gets this generic phrase.
    default: return "an unknown MP4 result";
  }
}

}  // namespace kuvo
