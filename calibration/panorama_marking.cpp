#include "calibration/panorama_marking.h"

#include <algorithm>
#include <string_view>

#include "calibration/spherical_metadata.h"
#include "mp4/box_header.h"
#include "mp4/byte_order.h"
#include "mp4/container_result.h"
#include "mp4/input_file.h"

namespace kuvo {

namespace {

// A hostile file may hold millions of tiny boxes: the search gives up
// after this many headers in all (a camera's file has below a hundred on
// the path it takes).
constexpr int kMaxBoxesRead = 4096;
// The fields a visual sample entry keeps before its child boxes.
constexpr uint64_t kVisualSampleEntryFields = 78;
// Version, flags and entry count of "stsd" before its entries.
constexpr uint64_t kStsdFields = 8;

constexpr uint32_t kSampleTablePath[] = {FourCC("moov"), FourCC("trak"), FourCC("mdia"),
                                         FourCC("minf"), FourCC("stbl"), FourCC("stsd")};
constexpr int kSampleEntryLevel = 6;

// Visits the boxes in [begin, end) until `visit` (type, body start, box end)
// answers true; false when none did, the boxes cannot be read or `budget`
// headers have been read (it counts down across the whole search).
template <typename Visit>
bool AnyBox(const InputFile& file, uint64_t begin, uint64_t end, int* budget, Visit&& visit) {
  uint64_t position = begin;
  while (position < end && end - position >= 8) {
    if (--*budget < 0) return false;
    uint8_t header[16];
    size_t have = 8;
    if (!file.ReadAt(position, header, 8)) return false;
    if (LoadBe32(header) == 1) {
      if (end - position < 16 || !file.ReadAt(position + 8, header + 8, 8)) return false;
      have = 16;
    }
    Mp4BoxHeader box;
    if (ParseBoxHeader(header, have, end - position, BoxHeaderRule::kPlain, &box) != BoxHeaderStatus::kOk)
      return false;
    if (visit(box.type, position + box.headerSize, position + box.size)) return true;
    position += box.size;
  }
  return false;
}

// moov / trak / mdia / minf / stbl / stsd / a sample entry / sv3d or st3d.
bool HasSphericalV2Boxes(const InputFile& file, uint64_t begin, uint64_t end, int level, int* budget) {
  return AnyBox(file, begin, end, budget, [&](uint32_t type, uint64_t body, uint64_t stop) {
    if (level < kSampleEntryLevel) {
      const uint64_t skip = type == FourCC("stsd") ? kStsdFields : 0;
      return type == kSampleTablePath[level] && body + skip <= stop &&
             HasSphericalV2Boxes(file, body + skip, stop, level + 1, budget);
    }
    if (level == kSampleEntryLevel) {
      return body + kVisualSampleEntryFields <= stop &&
             HasSphericalV2Boxes(file, body + kVisualSampleEntryFields, stop, level + 1, budget);
    }
    return type == FourCC("sv3d") || type == FourCC("st3d");
  });
}

bool Mp4MarkingUnrecognised(const char* path) {
  ContainerPayload payload;
  if (ReadMp4SphericalBox(path, &payload) == kContainerOk && payload.lSize >= 1) {
    return IsSphericalPayloadStitched(payload.data(), static_cast<size_t>(payload.lSize)) == 0;
  }
  InputFile file;
  int budget = kMaxBoxesRead;
  return file.Open(path) && HasSphericalV2Boxes(file, 0, file.Size(), 0, &budget);
}

bool JpegMarkingUnrecognised(const char* path) {
  ContainerPayload segment;
  if (ReadJpegXmpSegment(path, &segment) != kContainerOk || segment.lSize < 1) return false;
  const auto* bytes = segment.data();
  const size_t length = static_cast<size_t>(segment.lSize);
  static constexpr std::string_view kGPano = "GPano:";
  const bool names = std::search(bytes, bytes + length, kGPano.begin(), kGPano.end()) != bytes + length;
  return names && IsXmpSegmentStitched(bytes, length) == 0;
}

}  // namespace

bool HasUnrecognisedPanoramaMarking(const char* path) {
  if (!path) return false;
  return IsStillImagePath(path) ? JpegMarkingUnrecognised(path) : Mp4MarkingUnrecognised(path);
}

}  // namespace kuvo
