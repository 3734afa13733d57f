#pragma once
// The one parser of a box header (ISO/IEC 14496-12 4.2): 32-bit size and
// type, the 64-bit size form (size field 1) and the to-the-end form (size
// field 0). Every box walk of the program reads its headers through it.
#include <cstddef>
#include <cstdint>

namespace kuvo {

struct Mp4BoxHeader {
  uint64_t size = 0;        // whole box, header included
  uint32_t type = 0;
  uint32_t headerSize = 0;  // 8, or 16 for the 64-bit form
};

enum class BoxHeaderRule {
  kPlain,          // size field 0 is malformed
  kSizeZeroToEnd,  // size field 0: the box runs to the end of `room`
};

enum class BoxHeaderStatus { kOk, kNeedMore, kMalformed };

// `bytes` holds `have` bytes at the box's start (8 are enough unless the size
// field is 1, which then asks for 16: kNeedMore); `room` is how many bytes the
// enclosing range holds from the box's start. The size must cover its own
// header and fit in `room`.
BoxHeaderStatus ParseBoxHeader(const uint8_t* bytes, size_t have, uint64_t room, BoxHeaderRule rule,
                               Mp4BoxHeader* out);

// Writes an 8-byte header (32-bit size, type) and returns 8.
size_t WriteBoxHeader(uint8_t* out, uint32_t size, uint32_t type);

}  // namespace kuvo
