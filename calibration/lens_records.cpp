/*
 * Decodes and encodes the two lens records as sequences of little-endian 32-bit fields, then
 * checks decoded values against fixed ranges. LeReader and LeWriter advance a raw pointer field by
 * field, so each Decode must read fields in the same order as its Encode writes them; neither
 * class checks bounds, and the decoders check the buffer size before reading. The check functions
 * run on an already decoded record and return kCalibOk or kCalibLensValuesBad.
 */
#include "calibration/lens_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calibration/calibration_codes.h"

namespace kuvo {

namespace {

// Little-endian cursor over a byte buffer.
class LeReader {
 public:
  explicit LeReader(const uint8_t* p) : p_(p) {}
  uint32_t U32() {
    // Byte 0 is the lowest, whatever the host's byte order.
    uint32_t v = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 |
                 uint32_t(p_[3]) << 24;
    p_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    // memcpy keeps the exact bit pattern, including NaNs and infinities, which the checks below
    // reject.
    uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A braced list is evaluated left to right, so x, y and r are read in that order.
  PfCircle Circle() { return {F32(), F32(), F32()}; }
  PfSegment Segment() { return {F32(), F32(), F32(), F32()}; }
  void Bytes(uint8_t* out, std::size_t n) {
    std::memcpy(out, p_, n);
    p_ += n;
  }

 private:
  const uint8_t* p_;
};

class LeWriter {
 public:
  explicit LeWriter(uint8_t* p) : p_(p) {}
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) *p_++ = uint8_t(v >> (8 * i));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  void Circle(const PfCircle& c) {
    F32(c.x);
    F32(c.y);
    F32(c.r);
  }
  void Segment(const PfSegment& s) {
    F32(s.x1);
    F32(s.y1);
    F32(s.x2);
    F32(s.y2);
  }
  void Bytes(const uint8_t* in, std::size_t n) {
    std::memcpy(p_, in, n);
    p_ += n;
  }

 private:
  uint8_t* p_;
};

}  // namespace

bool DecodeDoubleFisheyeCameraPara(const uint8_t* data, std::size_t size,
                                   DoubleFisheyeCameraPara* para) {
  // Extra bytes past kDoubleFisheyeParaSize are ignored.
  if (!data || !para || size < kDoubleFisheyeParaSize) return false;
  LeReader r(data);
  // Both segment arrays are read in full below, whatever lPointNum says.
  for (auto& w : para->reserved) w = r.U32();
  para->fFov = r.F32();
  para->lLensModel = r.I32();
  para->stPoint1 = r.Circle();
  para->stPoint2 = r.Circle();
  para->fRatio = r.F32();
  // Stored as read, negative or too large; CheckDoubleFisheyeCameraPara and
  // DualFisheyeGeometry::Init reject those values.
  para->lPointNum = r.I32();
  for (auto& s : para->mstPf1) s = r.Segment();
  for (auto& s : para->mstPf2) s = r.Segment();
  return true;
}

void EncodeDoubleFisheyeCameraPara(const DoubleFisheyeCameraPara& para, uint8_t* out) {
  LeWriter w(out);
  for (uint32_t v : para.reserved) w.U32(v);
  w.F32(para.fFov);
  w.I32(para.lLensModel);
  w.Circle(para.stPoint1);
  w.Circle(para.stPoint2);
  w.F32(para.fRatio);
  w.I32(para.lPointNum);
  for (const auto& s : para.mstPf1) w.Segment(s);
  for (const auto& s : para.mstPf2) w.Segment(s);
}

bool DecodeSingleFisheyeCameraPara(const uint8_t* data, std::size_t size,
                                   SingleFisheyeCameraPara* para) {
  if (!data || !para || size < kSingleFisheyeParaSize) return false;
  LeReader r(data);
  r.Bytes(para->reserved, sizeof para->reserved);
  para->stPfCenter = r.Circle();
  return true;
}

void EncodeSingleFisheyeCameraPara(const SingleFisheyeCameraPara& para, uint8_t* out) {
  LeWriter w(out);
  w.Bytes(para.reserved, sizeof para.reserved);
  w.Circle(para.stPfCenter);
}

namespace {
// NaN and infinities fail isfinite before the range test.
bool Within(float v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool CircleFits(const PfCircle& c) {
  // Within accepts 0, so the radius must also be strictly positive.
  return Within(c.x, 0, 1920) && Within(c.y, 0, 1920) && Within(c.r, 0, 1920) && c.r > 0;
}
bool SegmentFits(const PfSegment& s) {
  // Segment ends may lie up to one reference width (1920) outside the 0..1920 circle range, on
  // either side.
  return Within(s.x1, -1920, 3840) && Within(s.y1, -1920, 3840) && Within(s.x2, -1920, 3840) &&
         Within(s.y2, -1920, 3840);
}
}  // namespace

int32_t CheckDoubleFisheyeCameraPara(const DoubleFisheyeCameraPara& para) {
  // Under a degree is no fisheye: a field of view of a denormal's size made
  // every lens position infinite.
  if (!Within(para.fFov, 1, 360)) return kCalibLensValuesBad;
  if (!CircleFits(para.stPoint1) || !CircleFits(para.stPoint2)) return kCalibLensValuesBad;
  if (!Within(para.fRatio, 0, 10) || para.fRatio <= 0) return kCalibLensValuesBad;
  // More than the record can hold is a malformed item (1009, the geometry's
  // own check); a negative count is a value no camera writes.
  if (para.lPointNum < 0) return kCalibLensValuesBad;
  // Only the first lPointNum segments of each lens are checked, capped at kMaxSeamSegments so a
  // larger count stays inside the arrays and is left for Init's 1009; e.g. lPointNum 3 checks
  // segments 0..2.
  for (int i = 0; i < std::min(para.lPointNum, kMaxSeamSegments); ++i) {
    if (!SegmentFits(para.mstPf1[i]) || !SegmentFits(para.mstPf2[i])) return kCalibLensValuesBad;
  }
  return kCalibOk;
}

int32_t CheckSingleFisheyeCameraPara(const SingleFisheyeCameraPara& para) {
  return CircleFits(para.stPfCenter) ? kCalibOk : kCalibLensValuesBad;
}

}  // namespace kuvo
