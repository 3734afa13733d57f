#pragma once
// Finding the bytes that hold a calibration record or a panorama marker in a
// camera file: an MP4 user-data box, the Exif segment of a JPEG, or the whole
// file. Each reader returns a ContainerResult (0 or 0x80001..0x80004) and
// fills *payload; callers only ask whether payload->lSize is 1 or more.
//
// Every claimed box or segment size is checked against the file before any
// allocation, so no reader allocates more than the file holds.
#include <cstdint>
#include <memory>

#include "mp4/box_walk.h"
#include "mp4/byte_order.h"
#include "mp4/input_file.h"

namespace kuvo {

// The payload of the first "udta" or "udat" box, at the top level or in
// "moov" or "trak". A top-level "mdat" with the 64-bit size form is skipped
// by that size; the walk of a container stops after a user-data child.
int ReadMp4UserData(const char* path, ContainerPayload* payload);

// The bytes after "Exif" in the first APP1 segment, directly after SOI or
// after one APP0; they begin with the two zero bytes of the identifier.
int ReadJpegExif(const char* path, ContainerPayload* payload);

// The whole file. An empty file gives result 0 and lSize 0; a file larger
// than kMaxCalibrationPayload is not read (0x80005), one that does not fit
// in memory gives 0x80004. A user-data box above that size is not read
// either.
int ReadPlainCalibrationFile(const char* path, ContainerPayload* payload);

}  // namespace kuvo
