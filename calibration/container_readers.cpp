#include "calibration/container_readers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "calibration/calibration_codes.h"
#include "calibration/input_file.h"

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

int ReadPayload(const InputFile& file, uint64_t position, uint64_t length, ContainerPayload* out) {
  if (length > static_cast<uint64_t>(INT32_MAX)) return kContainerOutOfMemory;
  if (position > file.Size() || length > file.Size() - position) return kContainerNotFound;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[std::max<uint64_t>(length, 1)]);
  if (!buffer) return kContainerOutOfMemory;
  if (length > 0 && !file.ReadAt(position, buffer.get(), static_cast<size_t>(length))) {
    return kContainerNotFound;
  }
  out->specInfo = std::move(buffer);
  out->lSize = static_cast<int32_t>(length);
  return kContainerOk;
}

bool IsUserData(uint32_t type) { return type == kUdta || type == kUdat; }

struct Mp4Walk {
  const InputFile& file;
  Mp4BoxTarget target;
  ContainerPayload* out;

  // Visits the boxes in [begin, end). Top-level boxes must fit in the file;
  // children are clamped to their parent.
  int Visit(uint64_t begin, uint64_t end, int depth) {
    const bool topLevel = depth == 0;
    uint64_t position = begin;
    while (position < end && end - position >= 8) {
      uint8_t header[16];
      if (!file.ReadAt(position, header, 8)) return kContainerNotFound;
      uint64_t size = LoadBe32(header);
      const uint32_t type = LoadBe32(header + 4);
      uint64_t headerSize = 8;
      if (topLevel && type == kMdat && size == 1) {
        if (end - position < 16 || !file.ReadAt(position + 8, header + 8, 8)) {
          return kContainerNotFound;
        }
        size = LoadBe64(header + 8);
        headerSize = 16;
      }
      // A size that does not cover its own header would stall the walk or
      // run it backwards.
      if (size < headerSize) return kContainerMalformed;
      if (topLevel) {
        if (size > end - position) return kContainerNotFound;
      } else {
        size = std::min(size, end - position);
      }

      if (const uint64_t skip = target.Match(file, type, position, size)) {
        return ReadPayload(file, position + skip, size - skip, out);
      }
      if ((type == kMoov || type == kTrak) && depth < kMaxContainerDepth) {
        const int rc = Visit(position + 8, position + size, depth + 1);
        if (rc != kKeepLooking) return rc;
      }
      position += size;
      if (!topLevel && IsUserData(type)) break;
    }
    return kKeepLooking;
  }
};

uint64_t MatchUserData(const InputFile&, uint32_t type, uint64_t, uint64_t) {
  return IsUserData(type) ? 8 : 0;
}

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

int ReadMp4UserData(const char* path, ContainerPayload* payload) {
  return FindMp4Payload(path, Mp4BoxTarget{&MatchUserData}, payload);
}

int ReadJpegExif(const char* path, ContainerPayload* payload) {
  if (!payload) return kContainerCannotOpen;
  *payload = ContainerPayload{nullptr, -1};
  InputFile file;
  if (!file.Open(path)) return kContainerCannotOpen;

  uint8_t bytes[8];
  if (!file.ReadAt(0, bytes, 4)) return kContainerNotFound;
  if (LoadBe16(bytes) != 0xFFD8) return kContainerMalformed;
  uint64_t position = 2;
  uint16_t marker = LoadBe16(bytes + 2);
  if (marker == 0xFFE0) {
    if (!file.ReadAt(position + 2, bytes, 2)) return kContainerNotFound;
    const uint16_t length = LoadBe16(bytes);
    if (length < 3) return kContainerMalformed;
    position += 2 + length;
    if (!file.ReadAt(position, bytes, 2)) return kContainerNotFound;
    marker = LoadBe16(bytes);
  }
  if (marker != 0xFFE1) return kContainerMalformed;
  if (!file.ReadAt(position + 2, bytes, 6)) return kContainerNotFound;
  const uint16_t length = LoadBe16(bytes);
  if (std::memcmp(bytes + 2, "Exif", 4) != 0 || length < 6) return kContainerMalformed;
  const int rc = ReadPayload(file, position + 8, length - 6u, payload);
  if (rc != kContainerOk) *payload = ContainerPayload{nullptr, -1};
  return rc;
}

int ReadPlainCalibrationFile(const char* path, ContainerPayload* payload) {
  if (!payload) return kContainerCannotOpen;
  *payload = ContainerPayload{};
  InputFile file;
  if (!file.Open(path)) {
    payload->lSize = -1;
    return kContainerCannotOpen;
  }
  if (file.Size() == 0) return kContainerOk;
  const int rc = ReadPayload(file, 0, file.Size(), payload);
  if (rc != kContainerOk) *payload = ContainerPayload{nullptr, -1};
  return rc;
}

}  // namespace kuvo
