#pragma once
// Recognising files that are already stitched into equirectangular
// panoramas: the spherical-video uuid box of an MP4 (Spherical Video V1) and
// the GPano XMP packet of a JPEG (Photo Sphere XMP). Also the exact bytes the
// system writes to mark its own output.
#include <array>
#include <cstddef>
#include <cstdint>

#include "calibration/container_readers.h"

namespace kuvo {

// Extended type of the spherical-video uuid box.
inline constexpr uint8_t kSphericalUuid[16] = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93,
                                              0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};

// The RDF/XML payload of a stitched video, 417 bytes, not terminated.
extern const char kSphericalVideoPayload[];
constexpr size_t kSphericalVideoPayloadSize = 417;

// The complete APP1 segment (marker, length, XMP identifier with NUL, the
// GPano packet, NUL) that marks a JPEG as an equirectangular panorama of
// width x height: the sizes in the packet are the picture's own, so a
// panorama viewer maps the whole picture onto the whole sphere. Only
// panoramas carry it; a flat picture (a screenshot, a view) is not marked.
struct XmpApp1Segment {
  // Long enough for the largest sizes a JPEG can have (five digits each).
  std::array<uint8_t, 700> bytes{};
  size_t size = 0;  // 0: the sizes were not those of a picture (below 1)
  const uint8_t* data() const { return bytes.data(); }
};
XmpApp1Segment PanoramaXmpSegment(int32_t width, int32_t height);

// Payload (box size - 24) of the first uuid box of the spherical type at the
// top level or in "moov" or "trak". Same walk and results as ReadMp4UserData.
int ReadMp4SphericalBox(const char* path, ContainerPayload* payload);

// 1 when the file's spherical box says GSpherical:Spherical is "true" (any
// case), else 0 (also for every failure).
int IsStitchedMp4(const char* path);
int IsSphericalPayloadStitched(const uint8_t* payload, size_t length);

// The first APP1 segment that is not Exif among the first 20 segments,
// returned with its two length bytes in front.
int ReadJpegXmpSegment(const char* path, ContainerPayload* segment);

// 1 when the XMP segment says GPano:UsePanoramaViewer is true and names the
// system as the stitching software, else 0.
int IsStitchedJpeg(const char* path);
int IsXmpSegmentStitched(const uint8_t* segment, size_t length);

// The one rule for what counts as a still image, for every window and
// command: a path ending in ".jpg" or ".jpeg" (any case), the photos the
// program opens; anything else is taken for a video.
bool IsStillImagePath(const char* path);
// IsStitchedJpeg for a still image, IsStitchedMp4 otherwise.
int IsStitchedFile(const char* path);

// Marks a stitched video: puts the spherical uuid box with the canonical
// payload into its video "trak" (right after "tkhd"), moving chunk offsets
// when "moov" stands before the media. A file that IsStitchedMp4 already
// accepts is left as it is. Returns a ContainerResult (see mp4_box_insert.h).
int MarkMp4Stitched(const char* path);

}  // namespace kuvo
