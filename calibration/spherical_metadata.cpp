/*
 * Reads, judges and writes panorama markings: the XML payload of an MP4 uuid box and the XMP APP1
 * segment of a JPEG. Readers copy the raw bytes into a ContainerPayload, through FindMp4Payload
 * with a box matcher or a bounded JPEG segment walk. Separate judges then decide from those bytes
 * whether the marking counts as stitched, so other callers can reuse the same bytes.
 * IsStitchedFile picks the JPEG or MP4 path by extension. The writers build the XMP segment for
 * photos and insert the spherical box into an MP4 that lacks one.
 */
#include "calibration/spherical_metadata.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <strings.h>

#include <tinyxml.h>

#include "calibration/calibration_codes.h"
#include "calibration/jpeg_segment_walk.h"
#include "mp4/input_file.h"
#include "mp4/box_builder.h"
#include "mp4/box_insert.h"

namespace kuvo {

const char kSphericalVideoPayload[] =
    "<rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
    "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
    "  <GSpherical:Spherical>true</GSpherical:Spherical>"
    "  <GSpherical:Stitched>true</GSpherical:Stitched>"
    "  <GSpherical:StitchingSoftware>Spherical Metadata Tool</GSpherical:StitchingSoftware>"
    "  <GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
    "</rdf:SphericalVideo>";
// The payload is written without its terminating NUL, so the size constant must equal the string's
// length.
static_assert(sizeof(kSphericalVideoPayload) == kSphericalVideoPayloadSize + 1);

namespace {

constexpr char kXmpIdentifier[] = "http://ns.adobe.com/xap/1.0/";  // 28 characters + NUL
static_assert(sizeof(kXmpIdentifier) == 29);

}  // namespace

// A width or height below 1, a packet of 640 characters or more, or a segment larger than
// segment.bytes all return the default segment unchanged.
XmpApp1Segment PanoramaXmpSegment(int32_t width, int32_t height) {
  XmpApp1Segment segment;
  if (width < 1 || height < 1) return segment;
  char packet[640];
  const int length = std::snprintf(
      packet, sizeof packet,
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\"\n"
      "GPano:UsePanoramaViewer=\"True\"\n"
      "GPano:ProjectionType=\"equirectangular\"\n"
      "GPano:CroppedAreaImageHeightPixels=\"%d\"\n"
      "GPano:CroppedAreaImageWidthPixels=\"%d\"\n"
      "GPano:FullPanoHeightPixels=\"%d\"\n"
      "GPano:FullPanoWidthPixels=\"%d\"\n"
      "GPano:CroppedAreaTopPixels=\"0\"\n"
      "GPano:CroppedAreaLeftPixels=\"0\"\n"
      "GPano:PoseHeadingDegrees=\"0.0\"\n"
      "GPano:StitchingSoftware=\"Zelkova Motionlab\"\n"
      "GPano:PosePitchDegrees=\"0.0\"\n"
      "GPano:PoseRollDegrees=\"0.0\"/>\n"
      "</rdf:RDF>\n"
      "</x:xmpmeta>\n",
      height, width, height, width);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof packet) return segment;
  // Marker, length (counting itself), identifier with its NUL, packet, NUL.
  const size_t total = 4 + sizeof kXmpIdentifier + static_cast<size_t>(length) + 1;
  if (total > segment.bytes.size()) return segment;
  uint8_t* out = segment.bytes.data();
  // The JPEG length field counts itself and the body but not the two marker bytes. A 600-character
  // packet gives a total of 4 + 29 + 600 + 1 = 634 and a length field of 632, written high byte
  // first.
  const size_t counted = total - 2;
  for (uint8_t b : {uint8_t{0xFF}, uint8_t{0xE1}, static_cast<uint8_t>(counted >> 8), static_cast<uint8_t>(counted)})
    *out++ = b;
  std::memcpy(out, kXmpIdentifier, sizeof kXmpIdentifier);
  out += sizeof kXmpIdentifier;
  std::memcpy(out, packet, static_cast<size_t>(length));
  out += length;
  *out = 0;
  segment.size = total;
  return segment;
}

namespace {

constexpr int kMaxJpegSegments = 20;
constexpr int kMaxFillBytes = 6;

// A match needs a uuid box of at least 24 bytes whose extended type equals kSphericalUuid. The
// answer 24 is the 8-byte header plus the 16-byte extended type; 0 means no match.
uint64_t MatchSphericalBox(const InputFile& file, uint32_t type, uint64_t position, uint64_t size) {
  if (type != FourCC("uuid") || size < 24) return 0;
  uint8_t extended[16];
  if (!file.ReadAt(position + 8, extended, sizeof extended)) return 0;
  return std::memcmp(extended, kSphericalUuid, sizeof extended) == 0 ? 24 : 0;
}

// TinyXML descends recursively into nested elements. Real payloads nest two
// levels; refuse anything nested deeply enough to threaten the stack.
bool NestingIsShallow(const char* text, size_t length) {
  constexpr int kMaxDepth = 64;
  int depth = 0;
  // Every '<' not followed by '/', '?' or '!' counts as an opening, and every '</' as a closing,
  // never going below zero. A self-closing tag counts only as an opening, so 65 of them also fail.
  for (size_t i = 0; i + 1 < length; ++i) {
    if (text[i] != '<') continue;
    const char next = text[i + 1];
    if (next == '/') {
      depth = std::max(0, depth - 1);
    } else if (next != '?' && next != '!') {
      if (++depth > kMaxDepth) return false;
    }
  }
  return true;
}

const uint8_t* Search(const uint8_t* data, size_t length, std::string_view needle) {
  const auto* end = data + length;
  const auto* hit = std::search(data, end, needle.begin(), needle.end());
  return hit == end ? nullptr : hit;
}

}  // namespace

int ReadMp4SphericalBox(const char* path, ContainerPayload* payload) {
  // The marking is a few hundred bytes of XML; a box of megabytes is no
  // marking and is not read.
  constexpr uint64_t kMaxSphericalPayload = 1 << 20;
  return FindMp4Payload(path, Mp4BoxTarget{&MatchSphericalBox, kMaxSphericalPayload}, payload);
}

int IsSphericalPayloadStitched(const uint8_t* payload, size_t length) {
  if (!payload || length == 0) return 0;
  // The box does not terminate its text.
  const std::string text(reinterpret_cast<const char*>(payload), length);
  // Checked on the copy before TinyXML sees it; a refusal, a parse error, a missing root or a
  // missing element each answers 0.
  if (!NestingIsShallow(text.data(), text.size())) return 0;
  TiXmlDocument document;
  document.Parse(text.c_str());
  if (document.Error()) return 0;
  const TiXmlElement* root = document.RootElement();
  if (!root) return 0;
  const TiXmlElement* spherical = root->FirstChildElement("GSpherical:Spherical");
  if (!spherical) return 0;
  // Only the Spherical element decides, compared with "true" in any letter case. An empty element
  // has no text and answers 0.
  const char* value = spherical->GetText();
  return value && strcasecmp(value, "true") == 0 ? 1 : 0;
}

int IsStitchedMp4(const char* path) {
  ContainerPayload payload;
  if (ReadMp4SphericalBox(path, &payload) != kContainerOk || payload.lSize < 1) return 0;
  return IsSphericalPayloadStitched(payload.data(), static_cast<size_t>(payload.lSize));
}

int ReadJpegXmpSegment(const char* path, ContainerPayload* segment) {
  if (!segment) return kContainerCannotOpen;
  *segment = ContainerPayload{nullptr, -1};
  InputFile file;
  if (!file.Open(path)) return kContainerCannotOpen;
  uint8_t bytes[2];
  if (!file.ReadAt(0, bytes, 2)) return kContainerNotFound;
  if (LoadBe16(bytes) != 0xFFD8) return kContainerMalformed;

  JpegSegmentWalk walk(file, kMaxFillBytes);
  for (int n = 0; n < kMaxJpegSegments; ++n) {
    JpegSegment s;
    // Whatever stops the walk (the file's end, bytes that are no marker)
    // means no panorama segment.
    if (walk.Next(&s) != kContainerOk) return kContainerNotFound;
    // Only APP1 segments are considered, and Exif ones are skipped. The first other APP1 segment
    // among the first 20 segments is returned, whatever it holds.
    if (s.code != 0xE1) continue;
    uint8_t head[4] = {};
    const size_t headSize = std::min<size_t>(4, s.length - 2u);
    if (!file.ReadAt(s.lengthAt + 2, head, headSize)) return kContainerNotFound;
    if (headSize == 4 && std::memcmp(head, "Exif", 4) == 0) continue;
    // A length the file cannot hold is refused before any allocation.
    if (s.length > file.Size() - s.lengthAt) return kContainerNotFound;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[s.length]);
    if (!buffer) return kContainerOutOfMemory;
    // The buffer starts at the length field, so its first two bytes are the segment length and the
    // marker bytes are not included.
    if (!file.ReadAt(s.lengthAt, buffer.get(), s.length)) return kContainerNotFound;
    segment->specInfo = std::move(buffer);
    segment->lSize = s.length;
    return kContainerOk;
  }
  return kContainerNotFound;
}

int IsXmpSegmentStitched(const uint8_t* segment, size_t length) {
  if (!segment) return 0;
  static constexpr std::string_view kName = "GPano:UsePanoramaViewer";
  const uint8_t* name = Search(segment, length, kName);
  if (!name) return 0;
  const size_t after = static_cast<size_t>(name - segment) + kName.size();
  bool isTrue = false;
  // The value may start one or two bytes after the name. In GPano:UsePanoramaViewer="True" the '='
  // and the quote put it at gap 2; in an element written as >True it is at gap 1.
  for (size_t gap : {size_t{1}, size_t{2}}) {
    if (after + gap + 4 <= length &&
        strncasecmp(reinterpret_cast<const char*>(segment + after + gap), "true", 4) == 0) {
      isTrue = true;
    }
  }
  // Also requires the stitching-software name that PanoramaXmpSegment writes to appear somewhere
  // in the segment.
  return isTrue && Search(segment, length, "Zelkova Motionlab") ? 1 : 0;
}

int IsStitchedJpeg(const char* path) {
  ContainerPayload segment;
  if (ReadJpegXmpSegment(path, &segment) != kContainerOk || segment.lSize < 1) return 0;
  return IsXmpSegmentStitched(segment.data(), static_cast<size_t>(segment.lSize));
}

bool IsStillImagePath(const char* path) {
  if (!path) return false;
  const size_t length = std::strlen(path);
  // A case-insensitive suffix test: "A.JPEG" counts, while "a.jpe" and "a.jpg.mp4" do not.
  for (const char* extension : {".jpg", ".jpeg"}) {
    const size_t n = std::strlen(extension);
    if (length >= n && strcasecmp(path + length - n, extension) == 0) return true;
  }
  return false;
}

int IsStitchedFile(const char* path) {
  return IsStillImagePath(path) ? IsStitchedJpeg(path) : IsStitchedMp4(path);
}

int MarkMp4Stitched(const char* path) {
  // A file that is already marked is not written, so repeated calls add no second box.
  if (IsStitchedMp4(path)) return kContainerOk;
  Mp4BoxBuilder box;
  // The uuid box holds the 16-byte extended type and then the payload without its NUL, and is
  // inserted at the start of the video trak.
  box.Begin(FourCC("uuid"));
  box.Append(kSphericalUuid, 16);
  box.Append(reinterpret_cast<const uint8_t*>(kSphericalVideoPayload), kSphericalVideoPayloadSize);
  box.End();
  return InsertMp4Box(path, Mp4BoxPlace::kVideoTrakStart, box.Bytes().data(), box.Size());
}

}  // namespace kuvo
