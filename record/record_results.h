#pragma once
// Results of a screen recording's open and close, besides 0 and the
// Mp4Result codes of its reader and writer.
#include <string>

namespace kuvo {

enum ScreenRecordResult : int {
  kRecordNoPath = -1,
  kRecordSourceUnreadable = -2,
  kRecordOutOfMemory = -3,
  kRecordEncoderFailed = -4,   // the H.264 encoder did not open
  kRecordThreadFailed = -5,    // the encoder thread could not start
  kRecordNoVideoTrack = 3,
  kRecordNoConverter = -8,     // libconvert.so or rescale_csconvert is missing
  kRecordNothingRecorded = -9,
};

// Plain words for an OpenRecording or CloseRecording result (its own codes
// and the MP4 ones), for the person who asked for the recording.
std::string DescribeRecordResult(int code);

}  // namespace kuvo
