#pragma once
// Pieces shared by the jobs that copy packets without decoding them.
extern "C" {
#include <libavformat/avformat.h>
}

namespace kuvo::convert {

// A new output stream with the input stream's codec parameters and time
// base. 0 or KUVO_CONVERT_ERR_NO_MEMORY.
int AddCopiedStream(AVFormatContext* out, const AVStream* in, AVStream** created);

// The input streams a copy takes: first video, then first audio (-1 when
// absent). Returns false when there is no video stream.
bool PickCopyStreams(AVFormatContext* in, int* video, int* audio);

}  // namespace kuvo::convert
