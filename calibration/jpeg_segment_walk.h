#pragma once
// Steps through the marker segments of a JPEG file, from just after its SOI.
// Each step reads only a marker and its two length bytes, so a length the
// file cannot hold costs nothing until a caller reads the segment itself.
#include <cstdint>

#include "mp4/input_file.h"

namespace kuvo {

struct JpegSegment {
  uint8_t code = 0;       // the marker's second byte: 0xE0 APP0, 0xE1 APP1 ...
  uint64_t lengthAt = 0;  // file position of the big-endian length
  uint16_t length = 0;    // counts its own two bytes and the segment's data
};

class JpegSegmentWalk {
 public:
  // `maxFillBytes`: how many 0xFF fill bytes may stand before a marker's own.
  JpegSegmentWalk(const InputFile& file, int maxFillBytes) : m_file(file), m_maxFillBytes(maxFillBytes) {}

  // The next segment, after the one returned before. A ContainerResult: 0;
  // kContainerNotFound where the file ends; kContainerMalformed where no
  // marker stands (a byte other than 0xFF, more fill than allowed) or the
  // previous segment's length was below 2, which would not move on.
  int Next(JpegSegment* segment);

 private:
  const InputFile& m_file;
  int m_maxFillBytes;
  uint64_t m_position = 2;  // where the next marker begins
};

}  // namespace kuvo
