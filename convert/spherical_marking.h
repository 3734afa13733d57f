#pragma once
// Marks converter output as an equirectangular panorama in both ways
// players look for: Spherical Video V2 (sv3d/st3d in the video sample entry,
// written by the MP4 muxer from stream side data) and Spherical Video V1
// (the uuid box inside the video "trak", added after the file is closed).
extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

namespace kuvo::convert {

// Adds the V2 side data (equirectangular, monoscopic) to an output video
// stream before the header is written. 0 or KUVO_CONVERT_ERR_NO_MEMORY.
int AddSphericalV2(AVStream* stream);

// True when the input stream carries V2 equirectangular side data.
bool HasSphericalV2(const AVStream* stream);

// Copies V2 side data of an input stream onto an output stream.
int CopySphericalV2(const AVStream* in, AVStream* out);

}  // namespace kuvo::convert
