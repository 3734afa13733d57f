#include "jpeg/marker_check.h"

namespace kuvo::jpeg {
namespace {

enum class Kind { kStart, kFrame, kProgressiveFrame, kRefused, kSegment, kStandalone, kScan, kEnd };

Kind Classify(int marker) {
  switch (marker) {
    case 0xD8: return Kind::kStart;
    case 0xC0: case 0xC1: return Kind::kFrame;
    case 0xC2: return Kind::kProgressiveFrame;
    case 0xC4: case 0xDB: case 0xDD: case 0xDC: case 0xFE: return Kind::kSegment;
    case 0x01: return Kind::kStandalone;  // TEM
    case 0xDA: return Kind::kScan;
    case 0xD9: return Kind::kEnd;
    default: break;
  }
  if (marker >= 0xE0 && marker <= 0xEF) return Kind::kSegment;     // APPn
  if (marker >= 0xD0 && marker <= 0xD7) return Kind::kStandalone;  // RSTn
  return Kind::kRefused;  // other SOFn, DAC, JPG, DHP, EXP, reserved
}

// Segment length (counting itself), or -1 at the end of the file.
int ReadLength(BufferedReader& in) {
  const int hi = in.Byte();
  const int lo = in.Byte();
  if (hi < 0 || lo < 0) return -1;
  return hi << 8 | lo;
}

// Next marker code after skipping stray bytes and fill bytes, or -1.
int NextMarker(BufferedReader& in) {
  int c = in.Byte();
  while (c >= 0 && c != 0xFF) c = in.Byte();
  while (c == 0xFF) c = in.Byte();
  return c;
}

// Skips entropy-coded data up to the next marker that is neither a stuffed
// zero nor a restart marker; returns its code or -1.
int MarkerAfterScan(BufferedReader& in) {
  for (;;) {
    const uint8_t* data = in.Data();
    size_t n = in.Available();
    if (n == 0) {
      if (!in.Fill()) return -1;
      continue;
    }
    size_t i = 0;
    while (i < n && data[i] != 0xFF) ++i;
    in.Consume(i);
    if (i == n) continue;
    in.Consume(1);
    int c = in.Byte();
    while (c == 0xFF) c = in.Byte();
    if (c < 0) return -1;
    if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) continue;
    return c;
  }
}

}  // namespace

int32_t CheckMarkers(BufferedReader& in) {
  const int soi0 = in.Byte();
  const int soi1 = in.Byte();
  if (soi0 < 0 || soi1 < 0) return kDataEnded;
  if (soi0 != 0xFF || soi1 != 0xD8) return kUnsupported;

  bool progressive = false;
  int scans = 0;
  int marker = NextMarker(in);
  for (;;) {
    if (marker < 0) return kDataEnded;
    switch (Classify(marker)) {
      case Kind::kRefused:
        return kUnsupported;
      case Kind::kEnd:
        return kOk;
      case Kind::kStart:
      case Kind::kStandalone:
        marker = NextMarker(in);
        continue;
      case Kind::kProgressiveFrame:
        progressive = true;
        break;
      case Kind::kScan:
        if (!progressive) return kOk;
        if (++scans > kMaxProgressiveScans) return kUnsupported;
        break;
      case Kind::kFrame:
      case Kind::kSegment:
        break;
    }
    const int length = ReadLength(in);
    if (length < 0) return kDataEnded;
    if (length < 2) return kUnsupported;
    if (!in.Skip(static_cast<uint64_t>(length - 2))) return kDataEnded;
    marker = Classify(marker) == Kind::kScan ? MarkerAfterScan(in) : NextMarker(in);
  }
}

}  // namespace kuvo::jpeg
