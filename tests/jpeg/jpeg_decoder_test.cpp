// The decoder against libjpeg-turbo's own djpeg on pictures made by cjpeg:
// luma must match djpeg's greyscale output exactly, and our planes turned
// into RGB must match djpeg's RGB output made without smoothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "jpeg/jpeg_codec.h"
#include "tests/calibration/scratch_dir.h"
#include "tests/jpeg/jpeg_test_support.h"

namespace kuvo::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file into bytes. A file that cannot be opened gives an empty vector.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class JpegDecoderTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    source_ = PathOf("source.ppm");
    // 203 x 117 leaves partial 8- and 16-pixel blocks at the right and bottom edges in every
    // sampling case below.
    ASSERT_TRUE(WritePnm(source_, SyntheticPicture(203, 117)));  // not multiples of 16
  }
  // Runs cjpeg on the source picture with `options`. A failing run is recorded, but the path is
  // still returned, so the following steps then fail on a missing file.
  std::string Cjpeg(const std::string& options, const std::string& name) {
    const std::string out = PathOf(name);
    EXPECT_TRUE(RunTool("cjpeg " + options + " -outfile " + out + " " + source_)) << options;
    return out;
  }
  std::string source_;
};

struct DecodeCase {
  const char* name;
  const char* cjpegOptions;
  int scale;
  int32_t layout;
};

TEST_F(JpegDecoderTest, PlanesMatchDjpeg) {
  // Each case gives the cjpeg options, the scale denominator and the expected layout. 4x1 sampling
  // has no layout of its own, so it reports kSampleOther.
  const DecodeCase cases[] = {
      {"420", "-sample 2x2", 1, jpeg::kSample420},
      {"422", "-sample 2x1", 1, jpeg::kSample422},
      {"440", "-sample 1x2", 1, jpeg::kSample440},
      {"444", "-sample 1x1", 1, jpeg::kSample444},
      {"411", "-sample 4x1", 1, jpeg::kSampleOther},
      {"grey", "-grayscale", 1, jpeg::kSampleGrey},
      {"progressive", "-progressive -sample 2x2", 1, jpeg::kSample420},
      {"restart", "-restart 1 -sample 2x2", 1, jpeg::kSample420},
      {"restart-rows", "-restart 2B -sample 1x1 -progressive", 1, jpeg::kSample444},
      // Scaled 4:2:0 comes out with full chroma: libjpeg-turbo scales the
      // chroma transform up instead of upsampling.
      {"420-half", "-sample 2x2", 2, jpeg::kSample444},
      {"422-quarter", "-sample 2x1", 4, jpeg::kSample422},
      {"420-eighth", "-sample 2x2 -progressive", 8, jpeg::kSample444},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpegPath = Cjpeg(c.cjpegOptions, std::string(c.name) + ".jpg");
    const DecodedPlanes planes = DecodeFile(jpegPath, c.scale);
    ASSERT_EQ(planes.result, 0);
    EXPECT_EQ(planes.layout, c.layout);
    // Sizes round up. At scale 8, (203 + 7) / 8 = 26 and (117 + 7) / 8 = 15; at scale 1 they stay
    // 203 x 117.
    EXPECT_EQ(planes.width, (203 + c.scale - 1) / c.scale);
    EXPECT_EQ(planes.height, (117 + c.scale - 1) / c.scale);

    // djpeg gets the same 1/scale so both decoders produce pictures of the same size.
    const std::string scale = " -scale 1/" + std::to_string(c.scale) + " ";
    PnmImage grey, rgb;
    ASSERT_TRUE(RunTool("djpeg -grayscale" + scale + "-outfile " + PathOf("g.pgm") + " " + jpegPath));
    ASSERT_TRUE(ReadPnm(PathOf("g.pgm"), &grey));
    const PnmImage luma{planes.width, planes.height, 1, planes.planes[0]};
    // djpeg's greyscale output is the luma plane alone, so any difference at all is a fault in our
    // decoder.
    EXPECT_EQ(MaxDifference(luma, grey), 0);

    ASSERT_TRUE(RunTool("djpeg -nosmooth -rgb" + scale + "-outfile " + PathOf("c.ppm") + " " + jpegPath));
    ASSERT_TRUE(ReadPnm(PathOf("c.ppm"), &rgb));
    EXPECT_EQ(MaxDifference(PlanesToRgb(planes), rgb), 0);
  }
}

TEST_F(JpegDecoderTest, StripHeightAndReadBufferDoNotChangeThePicture) {
  const std::string path = Cjpeg("-sample 2x2 -progressive", "p.jpg");
  // The default decode is the reference. The second decode changes only its third argument, and
  // every plane must come out byte-equal.
  const DecodedPlanes reference = DecodeFile(path);
  ASSERT_EQ(reference.result, 0);
  const DecodedPlanes tall = DecodeFile(path, 1, 64);
  ASSERT_EQ(tall.result, 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(tall.planes[c], reference.planes[c]);

  // A tiny read buffer set after the headers were read.
  FILE* file = std::fopen(path.c_str(), "rb");
  jpeg::Decoder* decoder = nullptr;
  // This decoder is driven by hand to set the read buffer after creation, when the headers have
  // already been read.
  ASSERT_EQ(jpeg::CreateDecoder({file, jpeg::MallocAllocator()}, &decoder), 0);
  const int32_t bufferSize = 16;
  ASSERT_EQ(jpeg::SetDecoderProperty(decoder, jpeg::kDecReadBufferSize, &bufferSize, 4), 0);
  // The buffers are sized for 4:2:0: chroma is (203 + 1) / 2 = 102 wide and (117 + 1) / 2 = 59
  // tall.
  std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(203 * 117), std::vector<uint8_t>(102 * 59),
                                    std::vector<uint8_t>(102 * 59)};
  const int32_t strides[3] = {203, 102, 102};
  // 117 rows give seven strips of 16 and a last strip of 117 - 112 = 5 rows. The chroma pointers
  // advance by row / 2 because chroma has half as many rows.
  for (int row = 0; row < 117; row += 16) {
    uint8_t* p[3] = {planes[0].data() + row * 203, planes[1].data() + row / 2 * 102,
                     planes[2].data() + row / 2 * 102};
    ASSERT_EQ(jpeg::DecodeStrip(decoder, p, strides, std::min(16, 117 - row)), 0);
  }
  uint8_t* p[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
  // Once every row has been delivered, a further strip is refused with kNotAvailable.
  EXPECT_EQ(jpeg::DecodeStrip(decoder, p, strides, 16), jpeg::kNotAvailable);
  jpeg::DestroyDecoder(decoder);
  std::fclose(file);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(planes[c], reference.planes[c]);
}

TEST_F(JpegDecoderTest, PropertiesCheckIdsAndSizes) {
  const std::string path = Cjpeg("-sample 2x1", "p.jpg");
  FILE* file = std::fopen(path.c_str(), "rb");
  jpeg::Decoder* decoder = nullptr;
  ASSERT_EQ(jpeg::CreateDecoder({file, jpeg::MallocAllocator()}, &decoder), 0);
  // -7 is a marker that shows whether a call wrote anything.
  int32_t pair[2] = {-7, -7};
  // The image size is a pair of 32-bit values, so 8 bytes is the size accepted here.
  EXPECT_EQ(jpeg::GetDecoderProperty(decoder, jpeg::kDecImageSize, pair, 8), 0);
  EXPECT_EQ(pair[0], 203);
  EXPECT_EQ(pair[1], 117);
  EXPECT_EQ(jpeg::GetDecoderProperty(decoder, jpeg::kDecSamplingFactors, pair, 8), 0);
  EXPECT_EQ(pair[0], 2);
  EXPECT_EQ(pair[1], 1);
  // A buffer size that does not fit the property is refused: 4 bytes for the size pair, and 8
  // bytes for the single layout value.
  EXPECT_EQ(jpeg::GetDecoderProperty(decoder, jpeg::kDecImageSize, pair, 4), jpeg::kBadArgument);
  EXPECT_EQ(jpeg::GetDecoderProperty(decoder, jpeg::kDecImageSample, pair, 8), jpeg::kBadArgument);
  pair[0] = pair[1] = -7;
  EXPECT_EQ(jpeg::GetDecoderProperty(decoder, 0x1011, pair, 8), 0);  // outside the range: untouched
  EXPECT_EQ(jpeg::GetDecoderProperty(decoder, 0x2001, pair, 1), 0);
  // pair[0] is still -7, so neither of the two calls above wrote anything.
  EXPECT_EQ(pair[0], -7);
  const int32_t three = 3, eight = 8;
  // A scale of 3 is refused; 8 is accepted, but only with a 4-byte size.
  EXPECT_EQ(jpeg::SetDecoderProperty(decoder, jpeg::kDecScale, &three, 4), jpeg::kBadArgument);
  EXPECT_EQ(jpeg::SetDecoderProperty(decoder, jpeg::kDecScale, &eight, 2), jpeg::kBadArgument);
  EXPECT_EQ(jpeg::SetDecoderProperty(decoder, jpeg::kDecScale, &eight, 4), 0);
  // Once the scale is 8, the output size becomes the rounded-up eighth: 203 gives 26 and 117 gives
  // 15.
  EXPECT_EQ(jpeg::GetDecoderProperty(decoder, jpeg::kDecOutputSize, pair, 8), 0);
  EXPECT_EQ(pair[0], 26);
  EXPECT_EQ(pair[1], 15);
  // A null decoder is reported as a bad argument.
  EXPECT_EQ(jpeg::SetDecoderProperty(nullptr, jpeg::kDecScale, &eight, 4), jpeg::kBadArgument);
  jpeg::DestroyDecoder(decoder);
  std::fclose(file);
}

// Writes `bytes` and tries to open them as a picture.
int32_t CreateOn(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  FILE* file = std::fopen(path.c_str(), "rb");
  jpeg::Decoder* decoder = nullptr;
  // Only the result of creation matters. DestroyDecoder and fclose run whatever that result was.
  const int32_t rc = jpeg::CreateDecoder({file, jpeg::MallocAllocator()}, &decoder);
  jpeg::DestroyDecoder(decoder);
  std::fclose(file);
  return rc;
}

// Index of the first FF xx marker with the given code, after SOI.
size_t FindMarker(const Bytes& jpeg, uint8_t code) {
  // The search starts at 2 to skip SOI, so a return of 0 can only mean that no such marker was
  // found.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
  return 0;
}

TEST_F(JpegDecoderTest, UnsupportedProcessesAndMarkersAreRefusedBeforeDecoding) {
  // Arithmetic coding, baseline or progressive, is refused at creation.
  EXPECT_EQ(DecodeFile(Cjpeg("-arithmetic", "a.jpg")).result, jpeg::kUnsupported);
  EXPECT_EQ(DecodeFile(Cjpeg("-arithmetic -progressive", "ap.jpg")).result, jpeg::kUnsupported);

  const Bytes baseline = ReadBytes(Cjpeg("-sample 2x2", "b.jpg"));
  const size_t sof = FindMarker(baseline, 0xC0);
  ASSERT_GT(sof, 0u);
  // Each of these codes replaces the code byte of the baseline frame header, and every one must be
  // refused.
  for (uint8_t code : {0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}) {
    Bytes patched = baseline;
    patched[sof + 1] = code;
    EXPECT_EQ(CreateOn(PathOf("sof.jpg"), patched), jpeg::kUnsupported) << std::hex << int(code);
  }
  // A segment slipped in after SOI: DAC, a JPG extension, a reserved code.
  for (uint8_t code : {0xCC, 0xC8, 0xF3, 0x02}) {
    Bytes patched = baseline;
    // A minimal segment: a marker, a length of 4 (which counts the two length bytes) and two
    // payload bytes.
    const Bytes segment = {0xFF, code, 0x00, 0x04, 0x00, 0x00};
    patched.insert(patched.begin() + 2, segment.begin(), segment.end());
    EXPECT_EQ(CreateOn(PathOf("m.jpg"), patched), jpeg::kUnsupported) << std::hex << int(code);
  }
  // A DAC between the scans of a progressive picture is found too.
  Bytes progressive = ReadBytes(Cjpeg("-progressive", "p.jpg"));
  // The search restarts two bytes past the first SOS. The index it returns is relative to that
  // start, so the insert below adds both offsets back.
  const size_t secondScan = FindMarker(Bytes(progressive.begin() + FindMarker(progressive, 0xDA) + 2,
                                             progressive.end()), 0xDA);
  ASSERT_GT(secondScan, 0u);
  const Bytes dac = {0xFF, 0xCC, 0x00, 0x04, 0x00, 0x00};
  progressive.insert(progressive.begin() + FindMarker(progressive, 0xDA) + 2 + secondScan, dac.begin(),
                     dac.end());
  EXPECT_EQ(CreateOn(PathOf("pd.jpg"), progressive), jpeg::kUnsupported);
  // Not a JPEG at all.
  EXPECT_EQ(CreateOn(PathOf("x.jpg"), Bytes{'G', 'I', 'F', '8', '9', 'a'}), jpeg::kUnsupported);
}

TEST_F(JpegDecoderTest, ShortFilesReportThatTheDataEnded) {
  const Bytes whole = ReadBytes(Cjpeg("-sample 2x2", "b.jpg"));
  // An empty file and the first 40 bytes of a file both end inside the headers, so creation itself
  // reports kDataEnded.
  EXPECT_EQ(CreateOn(PathOf("empty.jpg"), {}), jpeg::kDataEnded);
  EXPECT_EQ(CreateOn(PathOf("head.jpg"), Bytes(whole.begin(), whole.begin() + 40)), jpeg::kDataEnded);
  const std::string cut = PathOf("cut.jpg");
  // Two thirds of the file keeps the headers whole, so the missing data shows only while decoding.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                             static_cast<std::streamsize>(whole.size() * 2 / 3));
  EXPECT_EQ(DecodeFile(cut).result, jpeg::kDataEnded);
  const Bytes progressive = ReadBytes(Cjpeg("-progressive", "p.jpg"));
  // Dropping the last 10 bytes of a progressive file must also be reported as kDataEnded during
  // the decode.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(progressive.data()),
                                             static_cast<std::streamsize>(progressive.size() - 10));
  EXPECT_EQ(DecodeFile(cut).result, jpeg::kDataEnded);
}

}  // namespace
}  // namespace kuvo::testing
