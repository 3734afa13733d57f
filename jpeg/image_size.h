#pragma once
// The size a JPEG picture declares in its frame header, read without
// decoding any pixel: cheaper than asking a media library, and the same
// header check the decoder applies.
#include <cstdint>
#include <cstdio>

namespace kuvo::jpeg {

// Reads from the current position of `file` (at SOI) and leaves it
// wherever the header ended. Returns kOk with width and height set, or the
// decoder's result for a file it would refuse.
int32_t ReadImageSize(FILE* file, int32_t* width, int32_t* height);

// The same for a path; a file that cannot be opened gives kBadArgument.
int32_t ReadImageSize(const char* path, int32_t* width, int32_t* height);

}  // namespace kuvo::jpeg
