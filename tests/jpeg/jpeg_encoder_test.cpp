// The encoder: quantisation rule, segment order, and that what it writes is
// an ordinary JPEG for libjpeg-turbo's djpeg and a panorama for exiftool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "calibration/spherical_metadata.h"
#include "jpeg/jpeg_codec.h"
#include "jpeg/quant_tables.h"
#include "tests/calibration/scratch_dir.h"
#include "tests/jpeg/jpeg_test_support.h"

namespace kuvo::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The cases fix the rule. Quality 50 keeps the printed tables at scale 100, 90 gives 20, and 20
// gives 250. Qualities 0 and 1 both give 5000, and 100 and 130 both give 0. Entries are held
// between 1 and 255, so luma's largest entry is already 255 at quality 20. Chroma's entries then
// stay at the same values down to quality 0.
TEST(QuantTablesTest, QualityScalesAnnexKTables) {
  struct Case {
    int quality, scale, lumaDc, chromaDc, lumaMax, chromaMax;
  };
  const Case cases[] = {
      {100, 0, 1, 1, 1, 1},         // every entry 1
      {90, 20, 3, 3, 24, 20},       // 16 -> 3
      {50, 100, 16, 17, 121, 99},   // the tables as printed
      {20, 250, 40, 41, 255, 238},  // chroma capped at 240 %
      {1, 5000, 255, 41, 255, 238},
      {0, 5000, 255, 41, 255, 238},  // clamped to 1
      {130, 0, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    EXPECT_EQ(jpeg::QualityScale(c.quality), c.scale);
    const jpeg::QuantTable luma = jpeg::LumaQuantTable(c.quality);
    const jpeg::QuantTable chroma = jpeg::ChromaQuantTable(c.quality);
    EXPECT_EQ(luma[0], c.lumaDc);
    EXPECT_EQ(chroma[0], c.chromaDc);
    EXPECT_EQ(*std::max_element(luma.begin(), luma.end()), c.lumaMax);
    EXPECT_EQ(*std::max_element(chroma.begin(), chroma.end()), c.chromaMax);
  }
}

struct Segment {
  uint8_t code;
  Bytes payload;  // without marker and length
};

// Segments from SOI up to and including SOS.
std::vector<Segment> HeaderSegments(const Bytes& jpeg) {
  std::vector<Segment> out;
  size_t i = 2;
  out.push_back({0xD8, {}});
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const uint8_t code = jpeg[i + 1];
    // For example, length bytes 00 10 give 16, so the payload runs from i + 4 to i + 18 and the
    // next marker is at i + 18.
    const size_t length = jpeg[i + 2] << 8 | jpeg[i + 3];
    out.push_back({code, Bytes(jpeg.begin() + i + 4, jpeg.begin() + i + 2 + length)});
    i += 2 + length;
    if (code == 0xDA) break;
  }
  return out;
}

class JpegEncoderTest : public ScratchDir {
 protected:
  // A 4:2:0 picture made from the synthetic RGB picture by the JFIF formulas.
  void MakePicture(int width, int height) {
    width_ = width;
    height_ = height;
    const PnmImage rgb = SyntheticPicture(width, height);
    // Chroma is half size rounded up, so 97 x 61 gives 49 x 31.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    planes_[0].assign(static_cast<size_t>(width) * height, 0);
    planes_[1].assign(static_cast<size_t>(cw) * ch, 0);
    planes_[2].assign(static_cast<size_t>(cw) * ch, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &rgb.samples[(static_cast<size_t>(y) * width + x) * 3];
        planes_[0][static_cast<size_t>(y) * width + x] =
            static_cast<uint8_t>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
        // Each chroma sample is taken from the top-left pixel of its 2 x 2 group, not from an
        // average of the group.
        if (x % 2 == 0 && y % 2 == 0) {
          const size_t ci = static_cast<size_t>(y / 2) * cw + x / 2;
          planes_[1][ci] = static_cast<uint8_t>(std::lround(128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2]));
          planes_[2][ci] = static_cast<uint8_t>(std::lround(128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2]));
        }
      }
  }

  // Encodes the picture into `name` with optional settings; returns the result.
  int32_t EncodeTo(const std::string& name, int quality, const Bytes* exif = nullptr, int restart = 0,
                   int stripRows = 0) {
    FILE* file = std::fopen(PathOf(name).c_str(), "wb");
    const int cw = (width_ + 1) / 2;
    jpeg::FrameDescription frame{file, width_, height_,
                                 {planes_[0].data(), planes_[1].data(), planes_[2].data()},
                                 {width_, cw, cw}, jpeg::MallocAllocator()};
    jpeg::Encoder* encoder = nullptr;
    int32_t rc = jpeg::CreateEncoder(frame, &encoder);
    const int32_t one = 1, zero = 0;
    // Each setting runs only while rc is still 0, so the first failure is the one returned.
    if (rc == 0) rc = jpeg::SetEncoderProperty(encoder, jpeg::kEncQuality, &quality, 4);
    if (rc == 0) rc = jpeg::SetEncoderProperty(encoder, jpeg::kEncDctVariant, &one, 4);
    if (rc == 0) rc = jpeg::SetEncoderProperty(encoder, 0x200F, &zero, 4);
    const int32_t panorama = panorama_ ? 1 : 0;
    if (rc == 0) rc = jpeg::SetEncoderProperty(encoder, jpeg::kEncPanorama, &panorama, 4);
    if (rc == 0 && restart) rc = jpeg::SetEncoderProperty(encoder, jpeg::kEncRestartInterval, &restart, 4);
    if (rc == 0 && exif) {
      const jpeg::ExifPayload payload{exif->data(), static_cast<uint32_t>(exif->size())};
      rc = jpeg::SetEncoderProperty(encoder, jpeg::kEncExifPayload, &payload, sizeof payload);
    }
    // stripRows 0 means a single strip covering the whole height.
    const int step = stripRows ? stripRows : height_;
    for (int row = 0; rc == 0 && row < height_; row += step)
      rc = jpeg::Encode(encoder, row, std::min(step, height_ - row));
    if (rc == 0) rc = jpeg::EndEncoding(encoder);
    // size_ changes only on success, so after a failure it still holds the previous encode's size.
    if (rc == 0) size_ = jpeg::EncodedSize(encoder);
    jpeg::DestroyEncoder(encoder);
    std::fclose(file);
    return rc;
  }

  Bytes Read(const std::string& name) {
    std::ifstream in(PathOf(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  int width_ = 0, height_ = 0;
  bool panorama_ = true;  // as the photo stitcher encodes
  std::vector<uint8_t> planes_[3];
  // The size EncodedSize reported for the last successful encode.
  uint64_t size_ = 0;
};

TEST_F(JpegEncoderTest, WritesSegmentsInTheFixedOrder) {
  MakePicture(96, 64);
  ASSERT_EQ(EncodeTo("plain.jpg", 90), 0);
  const Bytes plain = Read("plain.jpg");
  // The size the encoder reports must equal the number of bytes on disk.
  EXPECT_EQ(size_, plain.size());
  ASSERT_GE(plain.size(), 4u);
  EXPECT_EQ(plain[plain.size() - 2], 0xFF);
  EXPECT_EQ(plain[plain.size() - 1], 0xD9);
  std::vector<Segment> segments = HeaderSegments(plain);
  std::vector<uint8_t> codes;
  for (const Segment& s : segments) codes.push_back(s.code);
  // Plain output: SOI, then JFIF APP0 and the XMP APP1, two DQT, SOF0, four DHT and SOS.
  EXPECT_EQ(codes, (std::vector<uint8_t>{0xD8, 0xE0, 0xE1, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
  const Bytes jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  EXPECT_EQ(segments[1].payload, jfif);  // length 16 with the length bytes
  const XmpApp1Segment xmp = PanoramaXmpSegment(96, 64);
  // The XMP segment's first four bytes are its marker and length, so they are skipped to compare
  // payloads.
  EXPECT_EQ(segments[2].payload, Bytes(xmp.data() + 4, xmp.data() + xmp.size));
  // DQT: 8-bit entries in zig-zag order; quality 90 makes the luma DC 3.
  ASSERT_EQ(segments[3].payload.size(), 65u);
  EXPECT_EQ(segments[3].payload[0], 0);  // precision 0, table 0
  EXPECT_EQ(segments[3].payload[1], 3);
  EXPECT_EQ(segments[3].payload[2], jpeg::LumaQuantTable(90)[1]);  // zig-zag 1 = (0,1)
  EXPECT_EQ(segments[3].payload[3], jpeg::LumaQuantTable(90)[8]);  // zig-zag 2 = (1,0)
  // The second DQT carries table id 1.
  EXPECT_EQ(segments[4].payload[0], 1);

  const Bytes exif = {0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  // The same quality, this time with an Exif payload and a restart interval of 4.
  ASSERT_EQ(EncodeTo("exif.jpg", 90, &exif, 4), 0);
  segments = HeaderSegments(Read("exif.jpg"));
  codes.clear();
  for (const Segment& s : segments) codes.push_back(s.code);
  EXPECT_EQ(codes,
            (std::vector<uint8_t>{0xD8, 0xE1, 0xE1, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDD, 0xDA}));
  Bytes expectedExif = {'E', 'x', 'i', 'f'};
  expectedExif.insert(expectedExif.end(), exif.begin(), exif.end());
  EXPECT_EQ(segments[1].payload, expectedExif);  // length = payload + 6
  // The DRI payload is the restart interval 4 as a big-endian 16-bit number.
  EXPECT_EQ(segments[10].payload, (Bytes{0, 4}));

  // A flat picture (a screenshot, a view) is not marked as a panorama.
  panorama_ = false;
  ASSERT_EQ(EncodeTo("flat.jpg", 90), 0);
  codes.clear();
  for (const Segment& s : HeaderSegments(Read("flat.jpg"))) codes.push_back(s.code);
  // Without the panorama flag only the XMP APP1 is left out; every other segment stays in the same
  // order.
  EXPECT_EQ(codes, (std::vector<uint8_t>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
  EXPECT_EQ(IsStitchedJpeg(PathOf("flat.jpg").c_str()), 0);
  // The same check that finds no panorama in the flat file finds one in the plain file, which
  // carries the XMP segment.
  EXPECT_EQ(IsStitchedJpeg(PathOf("plain.jpg").c_str()), 1);
}

TEST_F(JpegEncoderTest, OutputDecodesWithDjpegAndCarriesThePanoramaTags) {
  // Odd sizes exercise the padded edge blocks; strips of 16 and of 5 rows.
  for (const auto& [width, height, strip] : {std::tuple{97, 61, 16}, std::tuple{128, 64, 5}}) {
    SCOPED_TRACE(width);
    MakePicture(width, height);
    // At quality 100 every table entry is 1, so only the transform's rounding is left.
    ASSERT_EQ(EncodeTo("out.jpg", 100, nullptr, 0, strip), 0);
    PnmImage grey;
    ASSERT_TRUE(RunTool("djpeg -grayscale -outfile " + PathOf("g.pgm") + " " + PathOf("out.jpg")));
    ASSERT_TRUE(ReadPnm(PathOf("g.pgm"), &grey));
    const PnmImage luma{width, height, 1, planes_[0]};
    EXPECT_LE(MaxDifference(luma, grey), 2);  // quality 100: rounding of the transform only

    // Our decoder reads back what we wrote, chroma included.
    const DecodedPlanes back = DecodeFile(PathOf("out.jpg"));
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.layout, jpeg::kSample420);
    // The luma read back by our decoder equals djpeg's greyscale output exactly, not just within
    // 2.
    EXPECT_EQ(back.planes[0], grey.samples);
    const PnmImage cb{back.chromaWidth, back.chromaHeight, 1, back.planes[1]};
    // Chroma comes back within 2 of the planes that were encoded.
    EXPECT_LE(MaxDifference(cb, PnmImage{back.chromaWidth, back.chromaHeight, 1, planes_[1]}), 2);
  }
  // The panorama's sizes are the picture's own (the last one written, 128 x 64).
  ASSERT_TRUE(RunTool("exiftool -s -s -s -XMP-GPano:ProjectionType -XMP-GPano:StitchingSoftware "
                      "-XMP-GPano:FullPanoWidthPixels -XMP-GPano:FullPanoHeightPixels "
                      "-XMP-GPano:CroppedAreaImageWidthPixels -XMP-GPano:CroppedAreaImageHeightPixels " +
                      PathOf("out.jpg") + " > " + PathOf("tags.txt")));
  std::ifstream tags(PathOf("tags.txt"));
  std::vector<std::string> values;
  for (std::string line; std::getline(tags, line);) values.push_back(line);
  EXPECT_EQ(values, (std::vector<std::string>{"equirectangular", "Zelkova Motionlab", "128", "64", "128", "64"}));
}

TEST_F(JpegEncoderTest, RefusesBadFramesCallsAndSettings) {
  MakePicture(32, 32);
  FILE* file = std::fopen(PathOf("x.jpg").c_str(), "wb");
  jpeg::FrameDescription frame{file, 32, 32, {planes_[0].data(), planes_[1].data(), planes_[2].data()},
                               {32, 16, 16}, jpeg::MallocAllocator()};
  jpeg::Encoder* encoder = nullptr;
  jpeg::FrameDescription bad = frame;
  // A 32-pixel-wide picture needs chroma rows of 16, so a chroma stride of 15 is refused.
  bad.strides[1] = 15;
  EXPECT_EQ(jpeg::CreateEncoder(bad, &encoder), jpeg::kBadArgument);
  bad = frame;
  // A missing plane is refused as well.
  bad.planes[2] = nullptr;
  EXPECT_EQ(jpeg::CreateEncoder(bad, &encoder), jpeg::kBadArgument);
  ASSERT_EQ(jpeg::CreateEncoder(frame, &encoder), 0);
  const int32_t two = 2;
  // Settings take a 4-byte value, so a size of 2 is refused.
  EXPECT_EQ(jpeg::SetEncoderProperty(encoder, jpeg::kEncQuality, &two, 2), jpeg::kBadArgument);
  EXPECT_EQ(jpeg::SetEncoderProperty(encoder, jpeg::kEncDctVariant, &two, 4), jpeg::kBadArgument);
  EXPECT_EQ(jpeg::SetEncoderProperty(encoder, 0x2012, &two, 4), jpeg::kBadArgument);
  // Ending before any rows have been encoded is refused.
  EXPECT_EQ(jpeg::EndEncoding(encoder), jpeg::kNotAvailable);
  // Rows must arrive in order from 0, so starting at row 16 is refused.
  EXPECT_EQ(jpeg::Encode(encoder, 16, 16), jpeg::kBadArgument);  // rows in order
  EXPECT_EQ(jpeg::Encode(encoder, 0, 16), 0);
  // Half of the picture is still not enough to end.
  EXPECT_EQ(jpeg::EndEncoding(encoder), jpeg::kNotAvailable);
  // 16 + 17 = 33 rows would run past the 32-row picture.
  EXPECT_EQ(jpeg::Encode(encoder, 16, 17), jpeg::kBadArgument);  // beyond the picture
  EXPECT_EQ(jpeg::Encode(encoder, 16, 16), 0);
  // Ending succeeds once all 32 rows are in.
  EXPECT_EQ(jpeg::EndEncoding(encoder), 0);
  jpeg::DestroyEncoder(encoder);
  std::fclose(file);

  // A device that takes no bytes.
  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  frame.file = full;
  ASSERT_EQ(jpeg::CreateEncoder(frame, &encoder), 0);
  // Creating the encoder and encoding every row both succeed on a device that takes no bytes; the
  // write failure is reported only by EndEncoding.
  EXPECT_EQ(jpeg::Encode(encoder, 0, 32), 0);
  EXPECT_EQ(jpeg::EndEncoding(encoder), jpeg::kWriteFailed);
  jpeg::DestroyEncoder(encoder);
  std::fclose(full);
}

}  // namespace
}  // namespace kuvo::testing
