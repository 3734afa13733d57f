/*
 * Reads one marker and its two length bytes per call and moves m_position past the whole segment,
 * so the next call starts at the following marker without reading the segment's data.
 */
#include "calibration/jpeg_segment_walk.h"

#include "mp4/container_result.h"

namespace kuvo {

int JpegSegmentWalk::Next(JpegSegment* segment) {
  uint8_t code = 0;
  int prefix = 0;  // the marker's own 0xFF and the fill before it
  for (;;) {
    if (!m_file.ReadAt(m_position, &code, 1)) return kContainerNotFound;
    ++m_position;
    if (code != 0xFF) break;
    // With maxFillBytes 0, a second 0xFF in a row is already malformed.
    if (++prefix > m_maxFillBytes + 1) return kContainerMalformed;
  }
  // The first byte read was not 0xFF, so no marker stands here.
  if (prefix == 0) return kContainerMalformed;
  uint8_t bytes[2];
  if (!m_file.ReadAt(m_position, bytes, 2)) return kContainerNotFound;
  const uint16_t length = LoadBe16(bytes);
  *segment = JpegSegment{code, m_position, length};
  if (length < 2) return kContainerMalformed;
  m_position += length;
  return kContainerOk;
}

}  // namespace kuvo
