/*
 * Serialises MP4 boxes as big-endian bytes. Begin writes a zero size placeholder and stacks its
 * offset, and End pops that offset and patches the size once the contents are in, so Begin and End
 * calls must nest.
 */
#include "mp4/box_builder.h"

#include <limits>

#include "mp4/byte_order.h"

namespace kuvo {

void Mp4BoxBuilder::Begin(uint32_t type) {
  m_open.push_back(m_bytes.size());
  U32(0);
  U32(type);
}

void Mp4BoxBuilder::BeginFull(uint32_t type, uint8_t version, uint32_t flags) {
  Begin(type);
  U32(uint32_t{version} << 24 | (flags & 0xFFFFFF));
}

bool Mp4BoxBuilder::End() {
  if (m_open.empty()) return false;
  const size_t start = m_open.back();
  m_open.pop_back();
  const size_t size = m_bytes.size() - start;
  // Above 4 GiB End returns false with the box already popped and its size still 0.
  if (size > std::numeric_limits<uint32_t>::max()) return false;
  StoreBe32(m_bytes.data() + start, static_cast<uint32_t>(size));
  return true;
}

void Mp4BoxBuilder::U16(uint16_t v) {
  uint8_t b[2];
  StoreBe16(b, v);
  Append(b, 2);
}

void Mp4BoxBuilder::U32(uint32_t v) {
  uint8_t b[4];
  StoreBe32(b, v);
  Append(b, 4);
}

void Mp4BoxBuilder::U64(uint64_t v) {
  uint8_t b[8];
  StoreBe64(b, v);
  Append(b, 8);
}

void Mp4BoxBuilder::Append(const uint8_t* data, size_t size) {
  if (size) m_bytes.insert(m_bytes.end(), data, data + size);
}

namespace {
uint32_t TypeOf(std::string_view type) {
  uint32_t v = 0;
  // Only the first four characters are used and shorter names are padded with spaces, e.g. "url"
  // becomes 'url '.
  for (size_t i = 0; i < 4; ++i) v = v << 8 | (i < type.size() ? static_cast<uint8_t>(type[i]) : ' ');
  return v;
}
}  // namespace

std::vector<uint8_t> MakeBox(std::string_view type, const std::vector<uint8_t>& payload) {
  Mp4BoxBuilder b;
  b.Begin(TypeOf(type));
  b.Append(payload);
  b.End();
  return std::move(b.Bytes());
}

std::vector<uint8_t> MakeBox64(std::string_view type, const std::vector<uint8_t>& payload) {
  Mp4BoxBuilder b;
  // A size of 1 means a 64-bit size follows the type. The 16 counts the 4 + 4 + 8 header bytes.
  b.U32(1);
  b.U32(TypeOf(type));
  b.U64(16 + payload.size());
  b.Append(payload);
  return std::move(b.Bytes());
}

}  // namespace kuvo
