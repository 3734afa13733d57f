#pragma once
// Builds MP4 boxes into a byte vector: Begin reserves a header, End patches
// its size once the payload is known. Boxes nest. Every box the program or
// its fixtures write in memory is built with it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kuvo {

class Mp4BoxBuilder {
 public:
  // A box with an 8-byte header.
  void Begin(uint32_t type);
  // A full box: header, then version and 24-bit flags.
  void BeginFull(uint32_t type, uint8_t version, uint32_t flags);
  // Closes the innermost open box. False when its size does not fit the
  // 32-bit size field (the bytes are then left as they are).
  bool End();

  void U8(uint8_t v) { m_bytes.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
  void Append(const uint8_t* data, size_t size);
  void Append(const std::vector<uint8_t>& data) { Append(data.data(), data.size()); }
  void Text(std::string_view text) { Append(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

  size_t Size() const { return m_bytes.size(); }
  bool Balanced() const { return m_open.empty(); }
  std::vector<uint8_t>& Bytes() { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  std::vector<size_t> m_open;  // start offsets of the open boxes
};

// One whole box from a type and a payload (`type` is four characters).
std::vector<uint8_t> MakeBox(std::string_view type, const std::vector<uint8_t>& payload);
// The same in the 64-bit size form: size field 1, then the 64-bit size.
std::vector<uint8_t> MakeBox64(std::string_view type, const std::vector<uint8_t>& payload);

}  // namespace kuvo
