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

namespace kuvo {

class InputFile;

// A payload read from a file. lSize: 0 not found, -1 after a failure.
struct ContainerPayload {
  std::unique_ptr<uint8_t[]> specInfo;
  int32_t lSize = 0;

  const uint8_t* data() const { return specInfo.get(); }
};

// The payload of the first "udta" or "udat" box, at the top level or in
// "moov" or "trak". A top-level "mdat" with the 64-bit size form is skipped
// by that size; the walk of a container stops after a user-data child.
int ReadMp4UserData(const char* path, ContainerPayload* payload);

// The bytes after "Exif" in the first APP1 segment, directly after SOI or
// after one APP0; they begin with the two zero bytes of the identifier.
int ReadJpegExif(const char* path, ContainerPayload* payload);

// The whole file. An empty file gives result 0 and lSize 0; a file larger
// than a 32-bit payload can describe, or one that does not fit in memory,
// gives 0x80004.
int ReadPlainCalibrationFile(const char* path, ContainerPayload* payload);

// Four-character box type as a big-endian integer.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// What the MP4 walk looks for. `Match` sees each box that is not a container
// (`position` is where the box starts, `size` its size, clamped to its parent)
// and says how many header bytes precede the payload it wants; 0 = not this box.
struct Mp4BoxTarget {
  uint64_t (*Match)(const InputFile& file, uint32_t type, uint64_t position, uint64_t size);
};

// The walk shared by the user-data and the spherical-box readers.
int FindMp4Payload(const char* path, Mp4BoxTarget target, ContainerPayload* payload);

}  // namespace kuvo
