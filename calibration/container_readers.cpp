/*
 * Locates the calibration bytes in an MP4, a JPEG or a plain file and hands that byte range to
 * ReadPayload, which fills *payload. The MP4 reader delegates to FindMp4Payload with a matcher
 * that accepts only "udta" and "udat" boxes. The JPEG reader walks at most two marker segments
 * with JpegSegmentWalk, and the plain reader takes the whole file. When reading fails after the
 * file is open, the JPEG and plain readers reset the payload to a null pointer with lSize -1.
 */
#include "calibration/container_readers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "calibration/calibration_codes.h"
#include "calibration/calibration_record.h"
#include "calibration/jpeg_segment_walk.h"
#include "mp4/box_walk.h"
#include "mp4/input_file.h"

namespace kuvo {

namespace {

constexpr uint32_t kUdta = FourCC("udta");
constexpr uint32_t kUdat = FourCC("udat");

bool IsUserData(uint32_t type) { return type == kUdta || type == kUdat; }

uint64_t MatchUserData(const InputFile&, uint32_t type, uint64_t, uint64_t) {
  return IsUserData(type) ? 8 : 0;
}

}  // namespace

int ReadMp4UserData(const char* path, ContainerPayload* payload) {
  return FindMp4Payload(path, Mp4BoxTarget{&MatchUserData, kMaxCalibrationPayload}, payload);
}

int ReadJpegExif(const char* path, ContainerPayload* payload) {
  // A null payload pointer is reported like a file that cannot be opened.
  if (!payload) return kContainerCannotOpen;
  *payload = ContainerPayload{nullptr, -1};
  InputFile file;
  if (!file.Open(path)) return kContainerCannotOpen;

  uint8_t bytes[4];
  if (!file.ReadAt(0, bytes, 4)) return kContainerNotFound;
  // The four bytes read also mean any file shorter than four bytes gives kContainerNotFound before
  // the SOI test.
  if (LoadBe16(bytes) != 0xFFD8) return kContainerMalformed;
  // A camera writes its APP1 first or after one APP0, with no fill bytes.
  JpegSegmentWalk walk(file, 0);
  JpegSegment segment;
  if (const int rc = walk.Next(&segment)) return rc;
  if (segment.code == 0xE0) {
    if (segment.length < 3) return kContainerMalformed;
    if (const int rc = walk.Next(&segment)) return rc;
  }
  if (segment.code != 0xE1) return kContainerMalformed;
  // lengthAt + 2 is the segment's first data byte, where "Exif" must stand.
  if (!file.ReadAt(segment.lengthAt + 2, bytes, 4)) return kContainerNotFound;
  if (std::memcmp(bytes, "Exif", 4) != 0 || segment.length < 6) return kContainerMalformed;
  // The payload starts after the two length bytes and "Exif" and is length - 6 bytes long; the
  // length >= 6 test above keeps that subtraction from wrapping, so a segment of length 6 gives an
  // empty range.
  const int rc = ReadPayload(file, segment.lengthAt + 6, segment.length - 6u, payload);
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
  // An empty file leaves the default payload, so the result is kContainerOk with nothing read.
  if (file.Size() == 0) return kContainerOk;
  // Checked before ReadPayload, so no allocation exceeds kMaxCalibrationPayload.
  if (file.Size() > kMaxCalibrationPayload) {
    payload->lSize = -1;
    return kContainerTooLarge;
  }
  const int rc = ReadPayload(file, 0, file.Size(), payload);
  if (rc != kContainerOk) *payload = ContainerPayload{nullptr, -1};
  return rc;
}

}  // namespace kuvo
