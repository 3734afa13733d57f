#include "mp4/box_header.h"

#include "mp4/byte_order.h"

namespace kuvo {

BoxHeaderStatus ParseBoxHeader(const uint8_t* bytes, size_t have, uint64_t room, BoxHeaderRule rule,
                               Mp4BoxHeader* out) {
  if (!bytes || !out || have < 8 || room < 8) return BoxHeaderStatus::kMalformed;
  uint64_t size = LoadBe32(bytes);
  uint32_t headerSize = 8;
  if (size == 1) {
    if (room < 16) return BoxHeaderStatus::kMalformed;
    if (have < 16) return BoxHeaderStatus::kNeedMore;
    size = LoadBe64(bytes + 8);
    headerSize = 16;
  } else if (size == 0 && rule == BoxHeaderRule::kSizeZeroToEnd) {
    size = room;
  }
  // A size that does not cover its own header would stall a walk or run it
  // backwards; one past the room would read outside the parent.
  if (size < headerSize || size > room) return BoxHeaderStatus::kMalformed;
  out->size = size;
  out->type = LoadBe32(bytes + 4);
  out->headerSize = headerSize;
  return BoxHeaderStatus::kOk;
}

size_t WriteBoxHeader(uint8_t* out, uint32_t size, uint32_t type) {
  StoreBe32(out, size);
  StoreBe32(out + 4, type);
  return 8;
}

}  // namespace kuvo
