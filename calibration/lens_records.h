#pragma once
// Lens records as the camera stores them in item 7 of its calibration record.
// Both are packed little-endian structures; Decode*/Encode* go through bytes
// explicitly so the layout never depends on the host.
#include <cstddef>
#include <cstdint>

namespace kuvo {

inline constexpr int kMaxSeamSegments = 50;
inline constexpr std::size_t kDoubleFisheyeParaSize = 1652;
inline constexpr std::size_t kSingleFisheyeParaSize = 28;

#pragma pack(push, 1)
// A lens circle: centre and radius in pixels of the frame the record names.
struct PfCircle {
  float x;
  float y;
  float r;
};

// One seam segment: two points (x1, y1), (x2, y2) in a 1920 x 960
// equirectangular frame.
struct PfSegment {
  float x1;
  float y1;
  float x2;
  float y2;
};

// Lens item of a dual-fisheye camera (camera type 2).
struct DoubleFisheyeCameraPara {
  uint32_t reserved[3];
  float fFov;             // field of view in degrees; the circle radius is half of it
  int32_t lLensModel;     // selects lens curve and seam mode
  PfCircle stPoint1;      // lens A, left half, 1920-pixel-wide frame
  PfCircle stPoint2;      // lens B, x relative to the left edge of the right half
  float fRatio;           // base of the per-column radius scale
  int32_t lPointNum;      // seam segments in each table below, 0..50
  PfSegment mstPf1[kMaxSeamSegments];  // where the seam should appear in the panorama
  PfSegment mstPf2[kMaxSeamSegments];  // the same segments as lens B sees them
};

// Lens item of a single-fisheye camera (camera type 1).
struct SingleFisheyeCameraPara {
  uint8_t reserved[16];
  PfCircle stPfCenter;  // circle on a 1920 x 1080 sensor frame
};
#pragma pack(pop)

static_assert(sizeof(DoubleFisheyeCameraPara) == kDoubleFisheyeParaSize);
static_assert(sizeof(SingleFisheyeCameraPara) == kSingleFisheyeParaSize);

// Reads the first 1652 bytes of `data`; false when fewer are given.
bool DecodeDoubleFisheyeCameraPara(const uint8_t* data, std::size_t size,
                                   DoubleFisheyeCameraPara* para);
// Writes exactly 1652 bytes.
void EncodeDoubleFisheyeCameraPara(const DoubleFisheyeCameraPara& para, uint8_t* out);

// Reads exactly 28 bytes; false when fewer are given.
bool DecodeSingleFisheyeCameraPara(const uint8_t* data, std::size_t size,
                                   SingleFisheyeCameraPara* para);
void EncodeSingleFisheyeCameraPara(const SingleFisheyeCameraPara& para, uint8_t* out);

// Lens values a camera can have, checked before any arithmetic uses them:
// every float finite; the field of view in [1, 360] degrees; circle centres
// within [0, 1920] and radii in (0, 1920] pixels of the record's frame; the
// ratio in (0, 10]; a seam segment count that is not negative, the segments'
// coordinates within [-1920, 3840] (more than 50 is left to the geometry,
// which refuses it as a malformed item, 1009). Result kCalibOk or kCalibLensValuesBad (1016).
int32_t CheckDoubleFisheyeCameraPara(const DoubleFisheyeCameraPara& para);
int32_t CheckSingleFisheyeCameraPara(const SingleFisheyeCameraPara& para);

}  // namespace kuvo
