#include "mp4/box_walk.h"

#include <algorithm>

#include "mp4/box_header.h"
#include "mp4/container_result.h"
#include "mp4/structure_check.h"

namespace kuvo {

namespace {

constexpr uint32_t kMdat = FourCC("mdat");
constexpr uint32_t kMoov = FourCC("moov");
constexpr uint32_t kTrak = FourCC("trak");
constexpr uint32_t kUdta = FourCC("udta");
constexpr uint32_t kUdat = FourCC("udat");

// "trak" inside "trak" is not a real layout; the cap keeps a hostile nest of
// containers from exhausting the stack.
constexpr int kMaxContainerDepth = 8;

// Sentinel for "this subtree holds no payload"; distinct from every result.
constexpr int kKeepLooking = -2;

bool IsUserData(uint32_t type) { return type == kUdta || type == kUdat; }

struct Mp4Walk {
  const InputFile& file;
  Mp4BoxTarget target;
  ContainerPayload* out;
  int tracks = 0;

  // Visits the boxes in [begin, end). Top-level boxes must fit in the file;
  // children are clamped to their parent.
  int Visit(uint64_t begin, uint64_t end, int depth) {
    const bool topLevel = depth == 0;
    uint64_t position = begin;
    while (position < end && end - position >= 8) {
      uint8_t header[16];
      if (!file.ReadAt(position, header, 8)) return kContainerNotFound;
      const uint64_t room = end - position;
      // Only a top-level "mdat" may take the 64-bit form here; elsewhere a
      // size field of 1 is as malformed as any size below the header.
      const bool wide = topLevel && LoadBe32(header + 4) == kMdat;
      if (LoadBe32(header) == 1 && !wide) return kContainerMalformed;
      if (LoadBe32(header) == 1 && (room < 16 || !file.ReadAt(position + 8, header + 8, 8))) {
        return kContainerNotFound;
      }
      // Children are clamped to their parent, so the room a header is checked
      // against is unbounded below the top level.
      Mp4BoxHeader box;
      const BoxHeaderStatus status =
          ParseBoxHeader(header, 16, topLevel ? room : UINT64_MAX, BoxHeaderRule::kPlain, &box);
      if (status != BoxHeaderStatus::kOk) {
        const uint64_t claimed = LoadBe32(header) == 1 ? LoadBe64(header + 8) : LoadBe32(header);
        return claimed < (LoadBe32(header) == 1 ? 16u : 8u) ? kContainerMalformed : kContainerNotFound;
      }
      const uint64_t size = std::min(box.size, room);

      if (const uint64_t skip = target.Match(file, box.type, position, size)) {
        if (size - skip > target.maxPayload) return kContainerTooLarge;
        return ReadPayload(file, position + skip, size - skip, out);
      }
      // Past the tracks a real file can have, the rest is not walked: a
      // crafted moov of 100,000 tracks would cost a read per box.
      if (box.type == kTrak && ++tracks > kMaxMp4Tracks) return kContainerMalformed;
      if ((box.type == kMoov || box.type == kTrak) && depth < kMaxContainerDepth) {
        const int rc = Visit(position + 8, position + size, depth + 1);
        if (rc != kKeepLooking) return rc;
      }
      position += size;
      if (!topLevel && IsUserData(box.type)) break;
    }
    return kKeepLooking;
  }
};

}  // namespace

int FindMp4Payload(const char* path, Mp4BoxTarget target, ContainerPayload* payload) {
  if (!payload) return kContainerCannotOpen;
  *payload = ContainerPayload{};
  InputFile file;
  if (!file.Open(path)) {
    payload->lSize = -1;
    return kContainerCannotOpen;
  }
  Mp4Walk walk{file, target, payload};
  int rc = walk.Visit(0, file.Size(), 0);
  if (rc == kKeepLooking) rc = kContainerNotFound;
  if (rc != kContainerOk) *payload = ContainerPayload{nullptr, -1};
  return rc;
}

}  // namespace kuvo
