// Recognition of stitched panoramas: the spherical uuid box of an MP4 and the
// GPano XMP segment of a JPEG, and the exact bytes the system writes itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "calibration/container_readers.h"
#include "calibration/panorama_marking.h"
#include "calibration/spherical_metadata.h"
#include "mp4/container_result.h"
#include "scratch_dir.h"
#include "tools/fixtures/jpeg_fixture.h"
#include "tools/fixtures/mp4_fixture.h"

namespace kuvo {
namespace {

using fixtures::Bytes;
using fixtures::Mp4Skeleton;
using fixtures::Place;

// Writes each built file into the scratch directory and runs a stitched check on its path. Each
// call overwrites the file of the same name.
class Spherical : public testing::ScratchDir {
 protected:
  // Puts the spherical uuid box at place. When xml is empty the box carries the canonical payload,
  // so a trak placement with no xml is the accepted marking. Returns IsStitchedMp4's result.
  int Mp4Check(Place place, const std::string& xml = {}) {
    Mp4Skeleton layout;
    layout.spherical = place;
    layout.sphericalXml = xml;
    return IsStitchedMp4(Write("s.mp4", fixtures::BuildMp4Skeleton(layout)).c_str());
  }
  // Puts the segments in front of an encoded 16x16 test pattern and returns IsStitchedJpeg's
  // result.
  int JpegCheck(const std::vector<Bytes>& segments) {
    return IsStitchedJpeg(Write("s.jpg", fixtures::AssembleJpeg(segments, fixtures::EncodeJpeg(
                                                                     fixtures::TestPattern(16, 16)))).c_str());
  }
};

// Wraps sphericalText in an element named child under an rdf:SphericalVideo root, so the value and
// the element carrying it can be varied separately.
std::string Payload(const char* sphericalText, const char* child = "GSpherical:Spherical") {
  return std::string("<rdf:SphericalVideo xmlns:rdf=\"r\" xmlns:GSpherical=\"g\"><") + child + ">" +
         sphericalText + "</" + child + "></rdf:SphericalVideo>";
}

TEST(SphericalBytes, CanonicalPayloadAndXmpSegmentAreExact) {
  const std::string payload(kSphericalVideoPayload, kSphericalVideoPayloadSize);
  EXPECT_EQ(payload.rfind("<rdf:SphericalVideo ", 0), 0u);
  EXPECT_NE(payload.find("\">  <GSpherical:Spherical>true</GSpherical:Spherical>  <GSpherical:Stitched>"),
            std::string::npos);
  EXPECT_NE(payload.find("xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\""), std::string::npos);
  // The payload is a single line with no newline anywhere.
  EXPECT_EQ(payload.find('\n'), std::string::npos);

  // At a camera's stitched size the segment is the canonical one: length
  // 662, a 630-byte packet of 17 lines.
  const XmpApp1Segment s = PanoramaXmpSegment(5376, 2688);
  ASSERT_EQ(s.size, 664u);
  // The length field 0x0296 is 662: 2 bytes for the field itself, 29 for the namespace and its
  // NUL, 630 for the packet and 1 for the final zero. The two FF E1 bytes bring the segment to
  // 664.
  EXPECT_EQ(Bytes(s.data(), s.data() + 4), (Bytes{0xFF, 0xE1, 0x02, 0x96}));
  EXPECT_EQ(0, std::memcmp(s.data() + 4, "http://ns.adobe.com/xap/1.0/\0", 29));
  const std::string packet(reinterpret_cast<const char*>(s.data() + 33), 630);
  EXPECT_EQ(packet.rfind("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF ", 0), 0u);
  EXPECT_NE(packet.find("\nGPano:FullPanoWidthPixels=\"5376\"\n"), std::string::npos);
  EXPECT_NE(packet.find("\nGPano:PoseRollDegrees=\"0.0\"/>\n</rdf:RDF>\n</x:xmpmeta>\n"), std::string::npos);
  EXPECT_EQ(std::count(packet.begin(), packet.end(), '\n'), 17);
  EXPECT_EQ(s.data()[s.size - 1], 0);
  // IsXmpSegmentStitched takes the segment without its FF E1 marker, starting at the length field.
  EXPECT_EQ(IsXmpSegmentStitched(s.data() + 2, s.size - 2), 1);

  // Other sizes are the picture's own, and the length follows them.
  struct Case { int width, height; size_t size; };
  // Each size is written twice, once for the cropped area and once for the full pano. 128x64 loses
  // 1 + 2 digits against 3840x1920, twice, giving 664 - 6 = 658. 65500x32750 gains 2 digits,
  // twice, giving 668. A zero width or a negative height produces no segment.
  for (const Case c : {Case{3840, 1920, 664}, Case{128, 64, 658}, Case{65500, 32750, 668}, Case{0, 10, 0},
                       Case{10, -1, 0}}) {
    SCOPED_TRACE(c.width);
    const XmpApp1Segment x = PanoramaXmpSegment(c.width, c.height);
    ASSERT_EQ(x.size, c.size);
    if (c.size == 0) continue;
    // The big-endian length field plus the 2 marker bytes equals the whole segment.
    EXPECT_EQ((x.data()[2] << 8 | x.data()[3]) + 2u, c.size);
    const std::string text(reinterpret_cast<const char*>(x.data()), x.size);
    const std::string w = std::to_string(c.width), h = std::to_string(c.height);
    for (const std::string& tag : {"CroppedAreaImageWidthPixels=\"" + w, "FullPanoWidthPixels=\"" + w,
                                   "CroppedAreaImageHeightPixels=\"" + h, "FullPanoHeightPixels=\"" + h})
      EXPECT_NE(text.find(tag + "\"\n"), std::string::npos) << tag;
    EXPECT_EQ(IsXmpSegmentStitched(x.data() + 2, x.size - 2), 1);
  }
  EXPECT_EQ(IsSphericalPayloadStitched(reinterpret_cast<const uint8_t*>(kSphericalVideoPayload),
                                       kSphericalVideoPayloadSize), 1);
}

TEST_F(Spherical, FindsTheBoxWhereTheWalkLooks) {
  // The box is found in a trak, directly in moov or at top level.
  EXPECT_EQ(Mp4Check(Place::kTrak), 1);
  EXPECT_EQ(Mp4Check(Place::kMoov), 1);
  EXPECT_EQ(Mp4Check(Place::kTopLevel), 1);
  EXPECT_EQ(Mp4Check(Place::kMoovUdta), 0);  // user data is not descended into
  EXPECT_EQ(Mp4Check(Place::kNone), 0);

  Mp4Skeleton layout;
  layout.spherical = Place::kTrak;
  ContainerPayload payload;
  ASSERT_EQ(ReadMp4SphericalBox(Write("p.mp4", fixtures::BuildMp4Skeleton(layout)).c_str(), &payload), 0);
  // The payload holds exactly the canonical text, with no box header or uuid bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data()), payload.lSize),
            std::string(kSphericalVideoPayload, kSphericalVideoPayloadSize));

  // Another uuid type is passed over.
  const uint8_t other[16] = {1, 2, 3};
  Bytes file = fixtures::Box("ftyp", Bytes(8, 0));
  // A uuid box whose 16-byte type starts 1, 2, 3 and is zero-filled is not read, even though it
  // holds a prefix of the payload.
  const Bytes foreign = fixtures::UuidBox(other, Bytes(kSphericalVideoPayload, kSphericalVideoPayload + 417));
  fixtures::Append(file, foreign.data(), foreign.size());
  EXPECT_EQ(IsStitchedMp4(Write("o.mp4", file).c_str()), 0);
  // A missing file or a null path gives 0.
  EXPECT_EQ(IsStitchedMp4(PathOf("missing.mp4").c_str()), 0);
  EXPECT_EQ(IsStitchedMp4(nullptr), 0);
}

TEST_F(Spherical, ReadsTheSphericalTextAsXml) {
  struct Case { std::string xml; int expected; };
  // The Spherical element's text must equal true in any capitalisation. It must be a direct child
  // of the root, and the document must parse.
  const Case cases[] = {
      {Payload("TRUE"), 1},
      {Payload("tRuE"), 1},
      {Payload("1"), 0},
      {Payload("true", "GSpherical:Stitched"), 0},
      {"<a><GSpherical:Spherical>true</GSpherical:Spherical>", 0},  // does not parse
      {"<GSpherical:Spherical>true</GSpherical:Spherical>", 0},     // is the root, not its child
      {"<r><GSpherical:Spherical/></r>", 0},
      {"<r><x><GSpherical:Spherical>true</GSpherical:Spherical></x></r>", 0},
      {std::string(5000, '<'), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Mp4Check(Place::kTrak, c.xml), c.expected) << c.xml;
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<a>";
  // Twenty thousand unclosed nested tags are refused with 0.
  EXPECT_EQ(IsSphericalPayloadStitched(reinterpret_cast<const uint8_t*>(deep.data()), deep.size()), 0);
}

TEST_F(Spherical, FindsTheXmpSegmentAmongTheFirstTwenty) {
  const Bytes xmp = fixtures::StitchedXmpSegment();
  const Bytes exif = fixtures::ExifSegment(Bytes(30, 1));
  EXPECT_EQ(JpegCheck({xmp}), 1);
  EXPECT_EQ(JpegCheck({fixtures::App0Jfif(), exif, xmp}), 1);
  // Nineteen comment segments come before the XMP segment.
  std::vector<Bytes> segments(19, fixtures::JpegSegment(0xFE, Bytes(3, 'c')));
  segments.push_back(xmp);  // 20th
  EXPECT_EQ(JpegCheck(segments), 1);
  segments.insert(segments.begin(), fixtures::JpegSegment(0xE2, {}));  // now the 21st
  EXPECT_EQ(JpegCheck(segments), 0);
  // Fill bytes before a marker: six are skipped, seven are too many.
  Bytes filled(6, 0xFF);
  fixtures::Append(filled, xmp.data(), xmp.size());
  EXPECT_EQ(JpegCheck({filled}), 1);
  filled.insert(filled.begin(), 0xFF);
  EXPECT_EQ(JpegCheck({filled}), 0);
}

// Both JPEG readers share one segment walk; where the bytes stop being
// segments each gives up in its own terms and reads nothing further.
TEST_F(Spherical, BytesThatAreNoSegmentEndBothJpegWalks) {
  // Builds the start-of-image marker, then middle, then the stitched XMP segment, so a walk that
  // gets past middle finds the XMP.
  auto file = [](const Bytes& middle) {
    Bytes f{0xFF, 0xD8};
    fixtures::Append(f, middle.data(), middle.size());
    const Bytes xmp = fixtures::StitchedXmpSegment();
    fixtures::Append(f, xmp.data(), xmp.size());
    return f;
  };
  // One fill byte in front of a valid Exif segment.
  Bytes exifFilled{0xFF};
  const Bytes exif = fixtures::ExifSegment(Bytes(30, 1));
  fixtures::Append(exifFilled, exif.data(), exif.size());
  struct Case { const char* name; Bytes file; int exif; int xmp; };
  // Where the walk breaks, the Exif reader reports kContainerMalformed and the XMP reader
  // kContainerNotFound. A length cut off at end of file is kContainerNotFound for both. A length
  // of 1 is below the 2 bytes the field takes. Fill before the Exif APP1 stops the Exif reader
  // while the XMP reader still finds its segment.
  const Case cases[] = {
      {"a byte that is no marker", file({0x12, 0x00, 0x02}), kContainerMalformed, kContainerNotFound},
      {"a length below 2", file({0xFF, 0xFE, 0x00, 0x01}), kContainerMalformed, kContainerNotFound},
      {"a length cut off", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00}, kContainerNotFound, kContainerNotFound},
      {"fill before the camera's APP1", file(exifFilled), kContainerMalformed, kContainerOk},
  };
  for (const auto& c : cases) {
    // Every case overwrites walk.jpg and runs both readers on it.
    const std::string path = Write("walk.jpg", c.file);
    ContainerPayload payload;
    EXPECT_EQ(ReadJpegExif(path.c_str(), &payload), c.exif) << c.name;
    EXPECT_EQ(ReadJpegXmpSegment(path.c_str(), &payload), c.xmp) << c.name;
  }
}

TEST_F(Spherical, NeedsPanoramaViewerTrueAndTheSystemsName) {
  // Wraps body in an xmpmeta and RDF packet inside an rdf:Description that body itself closes.
  auto packet = [](const std::string& body) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"r\"><rdf:Description " + body +
           "</rdf:RDF></x:xmpmeta>";
  };
  struct Case { std::string body; int expected; };
  // The viewer flag must be True, in either capitalisation shown, and the system's
  // stitching-software name must also be present. Both work as attributes or as child elements;
  // spaces around = are not accepted.
  const Case cases[] = {
      {"GPano:UsePanoramaViewer=\"True\" GPano:StitchingSoftware=\"Zelkova Motionlab\"/>", 1},
      {"GPano:UsePanoramaViewer=\"True\" GPano:StitchingSoftware=\"Other Stitcher\"/>", 0},
      {"GPano:UsePanoramaViewer=\"False\" GPano:StitchingSoftware=\"Zelkova Motionlab\"/>", 0},
      {"><GPano:UsePanoramaViewer>TRUE</GPano:UsePanoramaViewer>"
       "<GPano:StitchingSoftware>Zelkova Motionlab</GPano:StitchingSoftware></rdf:Description>", 1},
      {"GPano:UsePanoramaViewer = \"True\" GPano:StitchingSoftware=\"Zelkova Motionlab\"/>", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(JpegCheck({fixtures::XmpSegment(packet(c.body))}), c.expected) << c.body;
  // Name at the very end of the segment: nothing to read after it.
  EXPECT_EQ(JpegCheck({fixtures::XmpSegment("Zelkova Motionlab GPano:UsePanoramaViewer=\"Tr")}), 0);
  // An APP1 length of 1 is below the 2 bytes its own field takes.
  EXPECT_EQ(IsStitchedJpeg(Write("e.jpg", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01}).c_str()), 0);
  // An APP1 length of 0x4000 runs far past the single byte the file holds.
  EXPECT_EQ(IsStitchedJpeg(Write("c.jpg", {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 'x'}).c_str()), 0);
}

// Panoramas marked in a way the check does not accept are told apart from
// files with no marking at all (they get their own message).
TEST_F(Spherical, TellsUnrecognisedPanoramaMarkingsFromNone) {
  using fixtures::Box;
  // moov / trak / mdia / minf / stbl / stsd / avc1 holding `inner` after its 78 bytes of fields.
  auto v2 = [](const Bytes& inner, const std::string& entry = "avc1") {
    Bytes fields(78, 0);
    fields.insert(fields.end(), inner.begin(), inner.end());
    // stsd's content starts with 4 bytes of version and flags, then a big-endian entry count of 1.
    Bytes stsd = {0, 0, 0, 0, 0, 0, 0, 1};
    const Bytes sampleEntry = Box(entry, fields);
    stsd.insert(stsd.end(), sampleEntry.begin(), sampleEntry.end());
    Bytes file = Box("ftyp", Bytes(8, 0));
    // Every box is nested inside the one before it, down to stsd and its single sample entry.
    const Bytes moov = Box("moov", Box("trak", Box("mdia", Box("minf", Box("stbl", Box("stsd", stsd))))));
    file.insert(file.end(), moov.begin(), moov.end());
    return file;
  };
  auto v1 = [](const std::string& xml) {
    Mp4Skeleton layout;
    layout.spherical = Place::kTrak;
    layout.sphericalXml = xml;
    return fixtures::BuildMp4Skeleton(layout);
  };
  auto jpeg = [](const std::vector<Bytes>& segments) {
    return fixtures::AssembleJpeg(segments, fixtures::EncodeJpeg(fixtures::TestPattern(16, 16)));
  };
  struct Case { const char* name; Bytes file; bool unrecognised; };
  // A panorama marking the check refuses counts as unrecognised: a uuid payload failing the
  // Spherical test, an sv3d or st3d box in the sample entry, or a GPano packet without the
  // system's name. No marking, an accepted one, an sv3d inside a free box or a file cut to 60
  // bytes count as not unrecognised.
  const Case cases[] = {
      {"v1.mp4", v1(""), false},  // the accepted marking
      {"v1-stitched-only.mp4", v1(Payload("true", "GSpherical:Stitched")), true},
      {"v1-not-xml.mp4", v1("<rdf:SphericalVideo><GSpherical:Spherical>true"), true},
      {"v2.mp4", v2(Box("sv3d", Bytes(16, 0))), true},
      {"v2-stereo.mp4", v2(Box("st3d", Bytes(5, 0))), true},
      {"v2-elsewhere.mp4", v2(Box("free", Box("sv3d", Bytes(16, 0)))), false},
      {"none.mp4", v2(Box("pasp", Bytes(8, 0))), false},
      {"truncated.mp4", [&] { Bytes b = v2(Box("sv3d", Bytes(16, 0))); b.resize(60); return b; }(), false},
      {"ours.jpg", jpeg({fixtures::App0Jfif(), fixtures::StitchedXmpSegment(16, 8)}), false},
      {"other.jpg", jpeg({fixtures::XmpSegment("<x:xmpmeta><rdf:Description GPano:ProjectionType=\"equirectangular\" "
                                               "GPano:UsePanoramaViewer=\"True\"/></x:xmpmeta>")}), true},
      {"plain.jpg", jpeg({fixtures::App0Jfif()}), false},
      {"xmp-no-gpano.jpg", jpeg({fixtures::XmpSegment("<x:xmpmeta><rdf:Description dc:title=\"x\"/></x:xmpmeta>")}),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasUnrecognisedPanoramaMarking(Write(c.name, c.file).c_str()), c.unrecognised) << c.name;
  }
  // A missing file or a null path counts as having no such marking.
  EXPECT_FALSE(HasUnrecognisedPanoramaMarking(PathOf("missing.mp4").c_str()));
  EXPECT_FALSE(HasUnrecognisedPanoramaMarking(nullptr));
}

TEST_F(Spherical, ExiftoolReadsTheSystemsPanoramaTags) {
  // The test is skipped where exiftool cannot be found, as it reads the file with that outside
  // tool.
  if (std::system("command -v exiftool >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool missing";
  const std::string path = Write("pano.jpg", fixtures::AssembleJpeg({fixtures::App0Jfif(), fixtures::StitchedXmpSegment()},
                                                                    fixtures::EncodeJpeg(fixtures::TestPattern(64, 32))));
  ASSERT_EQ(IsStitchedJpeg(path.c_str()), 1);
  // -s prints short tag names and -XMP-GPano:all limits the output to the GPano group.
  const std::string command = "exiftool -s -XMP-GPano:all '" + path + "'";
  // pclose closes the stream when pipe leaves scope.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  ASSERT_TRUE(pipe);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  EXPECT_NE(out.find("UsePanoramaViewer               : True"), std::string::npos) << out;
  EXPECT_NE(out.find("StitchingSoftware               : Zelkova Motionlab"), std::string::npos) << out;
  // exiftool pads names to a fixed column, hence the spaces. The width is 5376 because the default
  // stitched segment carries that size, not the 64x32 picture's.
  EXPECT_NE(out.find("FullPanoWidthPixels             : 5376"), std::string::npos) << out;
  EXPECT_NE(out.find("ProjectionType                  : equirectangular"), std::string::npos) << out;
}

}  // namespace
}  // namespace kuvo
