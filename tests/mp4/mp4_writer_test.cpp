// The MP4 writer's layout, checked box by box: the fixed head, the sample
// tables, the start-code rewrite, the chunk rule, the side file, the 64-bit
// media-data header, and ffprobe's reading of a written file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mp4/box_builder.h"
#include "mp4/byte_order.h"
#include "mp4/mp4_output.h"
#include "mp4/mp4_writer.h"
#include "tests/convert/media_probe.h"
#include "tests/mp4/mp4_test_support.h"

namespace kuvo {
namespace {

using test::BoxInfo;
using test::ChildTypes;
using test::FindBox;
using test::MemoryOutput;
using test::WalkBoxes;

// These parameter sets are fed to the writer with start codes. The avcC checks below expect bytes
// 1 and 3 of kSps, and the whole array, to be copied into the configuration record.
const std::vector<uint8_t> kSps = {0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40};
const std::vector<uint8_t> kPps = {0x68, 0xEB, 0xE3, 0xCB};

// Prefixes a unit with the four-byte start code 00 00 00 01, or with the three-byte 00 00 01 when
// four is false.
std::vector<uint8_t> WithStartCode(const std::vector<uint8_t>& unit, bool four = true) {
  std::vector<uint8_t> out = four ? std::vector<uint8_t>{0, 0, 0, 1} : std::vector<uint8_t>{0, 0, 1};
  out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// H.264 unless told otherwise; the cases that write pictures without ever setting a decoder
// configuration pass mp4v.
Mp4VideoDescription VideoDescription(uint32_t codec = kCodecH264) {
  Mp4VideoDescription d;
  d.dwCodec = codec;
  d.nWidth = 1920;
  d.nHeight = 960;
  d.fFrameRate = 30;
  return d;
}

// 48000 Hz stereo with 1024 samples a frame, so one frame lasts 1024 * 1000 / 48000 = 21.33 ms,
// the step of the sound timestamps in WriteRecording.
Mp4AudioDescription AacDescription() {
  Mp4AudioDescription d;
  d.dwCodec = FourCC("mp4a");
  d.nSampleRate = 48000;
  d.nChannels = 2;
  d.nMaxSampleSize = 2048;
  d.nFrameSamples = 1024;
  d.nObjectType = 0x40;
  return d;
}

// Big-endian 32-bit read at a byte offset; the caller keeps offset + 4 within bytes.
uint32_t Be32At(const std::vector<uint8_t>& bytes, uint64_t offset) { return LoadBe32(bytes.data() + offset); }

// A recording's layout: sound track 1, video track 2, 60 pictures at 30 fps.
struct Recording {
  // The finished file, read back whole with MemoryOutput::All.
  std::vector<uint8_t> bytes;
  // Track ids given by AddTrack: sound is added first, so it gets 1 and video gets 2.
  uint32_t sound = 0, video = 0;
};

// With side null only the memory output is used, and rotation 0 leaves SetRotation uncalled.
Recording WriteRecording(Mp4SideFile* side, uint32_t rotation = 0) {
  MemoryOutput out;
  Mp4Writer w(&out, side);
  Recording r;
  const Mp4AudioDescription sound = AacDescription();
  EXPECT_EQ(w.AddTrack(kHandlerSound, &sound, sizeof sound, &r.sound), 0);
  const Mp4VideoDescription video = VideoDescription();
  EXPECT_EQ(w.AddTrack(kHandlerVideo, &video, sizeof video, &r.video), 0);
  // The video decoder configuration is the SPS and the PPS, each behind a four-byte start code,
  // back to back.
  std::vector<uint8_t> config = WithStartCode(kSps);
  const auto pps = WithStartCode(kPps);
  config.insert(config.end(), pps.begin(), pps.end());
  EXPECT_EQ(w.SetDecoderConfig(r.video, config.data(), config.size()), 0);
  EXPECT_EQ(w.SetStartCodeForm(r.video, 3), 0);
  // The lengths exclude the NUL, which the layout check expects the written hdlr to carry.
  EXPECT_EQ(w.SetHandlerName(r.video, "Core Media", 10), 0);
  EXPECT_EQ(w.SetHandlerName(r.sound, "SoundHandler", 12), 0);
  if (rotation) {
    EXPECT_EQ(w.SetRotation(r.video, rotation), 0);
  }
  const uint8_t asc[] = {0x11, 0x90};
  EXPECT_EQ(w.SetDecoderConfig(r.sound, asc, sizeof asc), 0);
  uint32_t audioMs = 0, audioIndex = 0;
  // Sound is interleaved before each picture: every frame whose time is at or before the picture's
  // time is written first.
  for (uint32_t i = 0; i < 60; ++i) {
    // Integer milliseconds: picture 1 at 33, picture 2 at 66, picture 30 at 1000.
    const uint32_t t = i * 1000 / 30;
    while (audioMs <= t) {
      // Frame sizes cycle from 200 to 206, and each frame is filled with its own index, so frames
      // differ from one another.
      std::vector<uint8_t> frame(200 + audioIndex % 7, static_cast<uint8_t>(audioIndex));
      Mp4SampleRecord rec;
      rec.nLength = static_cast<uint32_t>(frame.size());
      rec.nDecodeTime = rec.nCompositionTime = audioMs;
      rec.nSync = 1;
      EXPECT_EQ(w.WriteSample(r.sound, frame.data(), rec), 0);
      ++audioIndex;
      // Frame 1 falls at 21 ms and frame 2 at 42 ms. For picture 1 at 33 ms, only frame 1 is
      // written before it.
      audioMs = audioIndex * 1024 * 1000 / 48000;
    }
    // Pictures 0 and 30 start with 0x65 and the rest with 0x41. With the four-byte start code,
    // each sample is 8 bytes.
    std::vector<uint8_t> slice = WithStartCode({static_cast<uint8_t>(i % 30 ? 0x41 : 0x65), 0x88, 0x80,
                                                static_cast<uint8_t>(i)});
    Mp4SampleRecord rec;
    rec.nLength = static_cast<uint32_t>(slice.size());
    rec.nDecodeTime = rec.nCompositionTime = t;
    // Only pictures 0 and 30 are sync samples, which stss lists as 1 and 31.
    rec.nSync = i % 30 == 0;
    EXPECT_EQ(w.WriteSample(r.video, slice.data(), rec), 0);
  }
  EXPECT_EQ(w.Finish(), 0);
  r.bytes = out.All();
  return r;
}

TEST(Mp4Writer, LayoutOfARecording) {
  const Recording r = WriteRecording(nullptr);
  const std::vector<BoxInfo> boxes = WalkBoxes(r.bytes);
  // ftyp 24 bytes at 0, free 8 at 24, mdat at 32 with the samples from 40, moov last.
  ASSERT_EQ(ChildTypes(boxes, ""), (std::vector<std::string>{"ftyp", "free", "mdat", "moov"}));
  EXPECT_EQ(boxes[0].size, 24u);
  // The brand at offset 8 follows the 8-byte box header, and the minor version is at 12.
  EXPECT_EQ(Be32At(r.bytes, 8), FourCC("3gp5"));
  EXPECT_EQ(Be32At(r.bytes, 12), 1u);
  EXPECT_EQ(FindBox(boxes, "free")->offset, 24u);
  const BoxInfo* mdat = FindBox(boxes, "mdat");
  ASSERT_EQ(mdat->offset, 32u);
  const BoxInfo* moov = FindBox(boxes, "moov");
  // mdat runs up to moov and moov runs to the end, so no bytes lie between or after them.
  EXPECT_EQ(mdat->offset + mdat->size, moov->offset);
  EXPECT_EQ(moov->offset + moov->size, r.bytes.size());

  EXPECT_EQ(ChildTypes(boxes, "moov"), (std::vector<std::string>{"mvhd", "trak", "trak"}));
  // The paths of both tracks' tables match, so the sound track's six tables come first, then the
  // video track's seven.
  EXPECT_EQ(ChildTypes(boxes, "moov/trak/mdia/minf/stbl"),
            (std::vector<std::string>{"stts", "ctts", "stsd", "stsz", "stsc", "stco",  // sound: no stss
                                      "stts", "ctts", "stsd", "stsz", "stsc", "stss", "stco"}));
  // mvhd: timescale 100000, next track id 3.
  const BoxInfo* mvhd = FindBox(boxes, "moov/mvhd");
  // Offset 20 is the 8-byte header, plus 4 bytes of version and flags, plus 4 bytes each of
  // creation and modification time.
  EXPECT_EQ(Be32At(r.bytes, mvhd->offset + 20), 100000u);
  // In a version 0 mvhd the next track id sits 96 bytes into the payload. It follows the times,
  // rate, volume, 10 reserved bytes, the 36-byte matrix and 24 predefined bytes.
  EXPECT_EQ(Be32At(r.bytes, mvhd->offset + 8 + 96), 3u);
  // Sound mdhd at the sample rate, video at 100000; both 'und'.
  const BoxInfo* soundMdhd = FindBox(boxes, "moov/trak/mdia/mdhd", 0);
  // The second mdhd is video's, because the sound track was added first.
  const BoxInfo* videoMdhd = FindBox(boxes, "moov/trak/mdia/mdhd", 1);
  EXPECT_EQ(Be32At(r.bytes, soundMdhd->offset + 20), 48000u);
  EXPECT_EQ(Be32At(r.bytes, videoMdhd->offset + 20), 100000u);
  // Offset 28 is the language field, after the 8-byte header, 4 bytes of version and flags, and
  // four 4-byte fields.
  EXPECT_EQ(LoadBe16(r.bytes.data() + videoMdhd->offset + 28), 0x55C4);
  // Handler names with their NUL.
  const BoxInfo* videoHdlr = FindBox(boxes, "moov/trak/mdia/hdlr", 1);
  // The name starts at 32: header 8, version and flags 4, predefined 4, handler type 4 and 12
  // reserved bytes. The 11 bytes compared include the NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data() + videoHdlr->offset + 32), 11),
            std::string("Core Media\0", 11));
  // avcC from the parameter sets: profile, compatibility and level from the SPS.
  const BoxInfo* avcC = FindBox(boxes, "moov/trak/mdia/minf/stbl/stsd/avc1/avcC");
  ASSERT_NE(avcC, nullptr);
  // c points at the avcC payload, just past its 8-byte header.
  const uint8_t* c = r.bytes.data() + avcC->offset + 8;
  EXPECT_EQ(c[0], 1);
  EXPECT_EQ(c[1], 0x64);
  EXPECT_EQ(c[3], 0x28);
  // 0xFF carries a length size minus one of 3, matching the four-byte lengths that replaced the
  // start codes. 0xE1 announces one SPS.
  EXPECT_EQ(c[4], 0xFF);
  EXPECT_EQ(c[5], 0xE1);
  // The SPS length is at 6 and its bytes start at 8.
  EXPECT_EQ(LoadBe16(c + 6), kSps.size());
  EXPECT_TRUE(std::equal(kSps.begin(), kSps.end(), c + 8));
  EXPECT_NE(FindBox(boxes, "moov/trak/mdia/minf/stbl/stsd/mp4a/esds"), nullptr);

  // Video: 60 samples of 8 bytes, the start code now a length of 4; key frames 1 and 31.
  const BoxInfo* stsz = FindBox(boxes, "moov/trak/mdia/minf/stbl/stsz", 1);
  // The sample count is at 16 and the first per-sample size at 20.
  EXPECT_EQ(Be32At(r.bytes, stsz->offset + 16), 60u);
  EXPECT_EQ(Be32At(r.bytes, stsz->offset + 20), 8u);
  const BoxInfo* stss = FindBox(boxes, "moov/trak/mdia/minf/stbl/stss");
  // The entry count is at 12, followed by sample numbers counted from 1.
  EXPECT_EQ(Be32At(r.bytes, stss->offset + 12), 2u);
  EXPECT_EQ(Be32At(r.bytes, stss->offset + 16), 1u);
  EXPECT_EQ(Be32At(r.bytes, stss->offset + 20), 31u);
  const BoxInfo* stco = FindBox(boxes, "moov/trak/mdia/minf/stbl/stco", 1);
  const uint32_t firstVideo = Be32At(r.bytes, stco->offset + 16);
  // The first video chunk begins with the 4-byte length 4 in place of the start code, followed by
  // the slice's first byte.
  EXPECT_EQ(Be32At(r.bytes, firstVideo), 4u);
  EXPECT_EQ(r.bytes[firstVideo + 4], 0x65);
  // A chunk never spans 400 ms: 30 fps gives at most 12 pictures, never the 15 allowed.
  const BoxInfo* stsc = FindBox(boxes, "moov/trak/mdia/minf/stbl/stsc", 1);
  const uint32_t runs = Be32At(r.bytes, stsc->offset + 12);
  // Each stsc entry is 12 bytes: first chunk, samples per chunk and description index. The +4
  // picks the samples per chunk.
  for (uint32_t i = 0; i < runs; ++i) EXPECT_LE(Be32At(r.bytes, stsc->offset + 16 + 12 * i + 4), 12u);
}

TEST(Mp4Writer, SideFileGivesTheSameFileAsMemory) {
  test::TempDir dir;
  Mp4SideFile side;
  ASSERT_EQ(side.Create(dir.path + "out.mp4"), 0);
  // The memory-only path and the side-file path must produce byte-for-byte the same file.
  EXPECT_EQ(WriteRecording(&side).bytes, WriteRecording(nullptr).bytes);
  // The side file has no name: nothing is left in the folder.
  EXPECT_EQ(test::RunCommand("ls -A '" + dir.path + "'"), "");
}

TEST(Mp4Writer, ManySamplesSpillTheirTablesAndComeBackInOrder) {
  test::TempDir dir;
  Mp4SideFile side;
  ASSERT_EQ(side.Create(dir.path + "out.mp4"), 0);
  MemoryOutput out;
  Mp4Writer w(&out, &side);
  const Mp4VideoDescription video = VideoDescription(FourCC("mp4v"));
  uint32_t track = 0;
  ASSERT_EQ(w.AddTrack(kHandlerVideo, &video, sizeof video, &track), 0);
  const uint32_t count = 5000;  // several spilled blocks of every table
  for (uint32_t i = 0; i < count; ++i) {
    // Sizes cycle from 1 to 13 and every hundredth sample is a sync sample, so order can be
    // checked entry by entry after the tables come back.
    const std::vector<uint8_t> data(1 + i % 13, 0xAB);
    Mp4SampleRecord rec;
    rec.nLength = static_cast<uint32_t>(data.size());
    rec.nDecodeTime = rec.nCompositionTime = i * 10;
    rec.nSync = i % 100 == 0;
    ASSERT_EQ(w.WriteSample(track, data.data(), rec), 0);
  }
  ASSERT_EQ(w.Finish(), 0);
  const std::vector<uint8_t> bytes = out.All();
  const auto boxes = WalkBoxes(bytes);
  const BoxInfo* stsz = FindBox(boxes, "moov/trak/mdia/minf/stbl/stsz");
  ASSERT_EQ(Be32At(bytes, stsz->offset + 16), count);
  for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(Be32At(bytes, stsz->offset + 20 + 4 * i), 1 + i % 13) << i;
  const BoxInfo* stss = FindBox(boxes, "moov/trak/mdia/minf/stbl/stss");
  // 5000 / 100 = 50 sync samples. Entry 49 is sample 4900, which is numbered 4901 when counting
  // from 1.
  ASSERT_EQ(Be32At(bytes, stss->offset + 12), count / 100);
  EXPECT_EQ(Be32At(bytes, stss->offset + 16 + 4 * 49), 4901u);
  // One stts run: every sample 10 ms = 1000 ticks.
  const BoxInfo* stts = FindBox(boxes, "moov/trak/mdia/minf/stbl/stts");
  EXPECT_EQ(Be32At(bytes, stts->offset + 12), 1u);
  // The single run covers all 5000 samples at 1000 ticks each: the 100000 timescale times 10 ms.
  EXPECT_EQ(Be32At(bytes, stts->offset + 16), count);
  EXPECT_EQ(Be32At(bytes, stts->offset + 20), 1000u);
}

TEST(Mp4Writer, AboveFourGiBTheFreeBoxBecomesA64BitMediaDataHeader) {
  MemoryOutput out(1 << 20);  // sample data is counted, not kept
  Mp4Writer w(&out, nullptr);
  const Mp4VideoDescription video = VideoDescription(FourCC("mp4v"));
  uint32_t track = 0;
  ASSERT_EQ(w.AddTrack(kHandlerVideo, &video, sizeof video, &track), 0);
  ASSERT_EQ(w.SetSamplesPerChunk(track, 1), 0);  // the last chunk then starts above 4 GiB
  static const std::vector<uint8_t> sample(1 << 20, 0);
  const uint32_t count = 4097;  // just above 4 GiB
  for (uint32_t i = 0; i < count; ++i) {
    Mp4SampleRecord rec;
    rec.nLength = static_cast<uint32_t>(sample.size());
    rec.nDecodeTime = rec.nCompositionTime = i * 33;
    rec.nSync = 1;
    ASSERT_EQ(w.WriteSample(track, sample.data(), rec), 0);
  }
  ASSERT_EQ(w.Finish(), 0);
  // 4097 MiB of sample data, 1 MiB beyond 2^32 bytes.
  const uint64_t data = uint64_t{count} << 20;
  std::vector<uint8_t> head;
  ASSERT_TRUE(out.Get(0, 40, &head));
  // Size 1 at offset 24 marks a 64-bit size. The former free box and the mdat header now form one
  // 16-byte header from 24 to 40, so the stored size is data + 16.
  EXPECT_EQ(Be32At(head, 24), 1u);
  EXPECT_EQ(Be32At(head, 28), FourCC("mdat"));
  EXPECT_EQ(LoadBe64(head.data() + 32), data + 16);
  std::vector<uint8_t> moovBytes;
  // moov follows the 40 header bytes and all of the sample data.
  const uint64_t moovAt = 40 + data;
  ASSERT_TRUE(out.Get(moovAt, out.Size() - moovAt, &moovBytes));
  // The base turns box offsets into file offsets, and at below turns co64's offset back into an
  // index into moovBytes.
  const auto boxes = WalkBoxes(moovBytes, moovAt);
  ASSERT_EQ(ChildTypes(boxes, ""), std::vector<std::string>{"moov"});
  const BoxInfo* co64 = FindBox(boxes, "moov/trak/mdia/minf/stbl/co64");
  ASSERT_NE(co64, nullptr) << ::testing::PrintToString(ChildTypes(boxes, "moov/trak/mdia/minf/stbl"));
  const uint64_t at = co64->offset - moovAt;
  const uint32_t chunks = Be32At(moovBytes, at + 12);
  // The first chunk starts right after the header, at 40. The last starts at 40 + 4096 MiB =
  // 4294967336, beyond what a 32-bit stco entry can hold.
  EXPECT_EQ(LoadBe64(moovBytes.data() + at + 16), 40u);
  EXPECT_EQ(LoadBe64(moovBytes.data() + at + 16 + 8 * (chunks - 1)), 40 + data - (uint64_t{1} << 20));
}

TEST(Mp4Writer, StartCodesOfBothFormsBecomeLengths) {
  // Three-byte and four-byte start codes, several units in one sample.
  std::vector<uint8_t> sample = WithStartCode({0x06, 0x05, 0x01}, false);
  // Inside this slice, 00 00 03 is not a start code and stays part of the unit, which is why its
  // length is 6.
  const auto slice = WithStartCode({0x65, 0x88, 0x00, 0x00, 0x03, 0x01});
  sample.insert(sample.end(), slice.begin(), slice.end());
  const std::vector<uint8_t> out = AnnexBToLengthPrefixed(sample.data(), sample.size());
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 3, 0x06, 0x05, 0x01, 0, 0, 0, 6, 0x65, 0x88, 0x00, 0x00, 0x03, 0x01}));
  // Length-prefixed data is left as it is.
  EXPECT_EQ(AnnexBToLengthPrefixed(out.data(), out.size()), out);
}

TEST(Mp4Writer, RotationIsTheMatrixFfprobeReports) {
  test::TempDir dir;
  // The same file name is reused for each angle, and fopen with "wb" overwrites it.
  for (const uint32_t degrees : {90u, 180u, 270u}) {
    const Recording r = WriteRecording(nullptr, degrees);
    const std::string path = dir.path + "rotated.mp4";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(r.bytes.data(), 1, r.bytes.size(), f);
    std::fclose(f);
    // The pictures are not real H.264: ffprobe reads the header only.
    const double rotation = std::atof(
        test::RunCommand("ffprobe -v quiet -analyzeduration 0 -probesize 4096 -select_streams v:0 -show_entries "
                         "stream_side_data=rotation -of default=nw=1:nk=1 '" + path + "'")
            .c_str());
    // ffprobe gives the display matrix's rotation counter-clockwise.
    EXPECT_EQ(static_cast<int>(rotation + 360) % 360, static_cast<int>(360 - degrees) % 360) << degrees;
  }
}

TEST(Mp4Writer, RefusesWhatItCannotWrite) {
  MemoryOutput out;
  Mp4Writer w(&out, nullptr);
  uint32_t id = 0;
  const Mp4VideoDescription video = VideoDescription();
  // The hint handler is refused with 1 rather than kMp4BadArgument.
  EXPECT_EQ(w.AddTrack(FourCC("hint"), &video, sizeof video, &id), 1);
  // A description of 8 bytes is refused. The refused calls use up no track id, since the next
  // success gets 1.
  EXPECT_EQ(w.AddTrack(kHandlerVideo, &video, 8, &id), kMp4BadArgument);
  ASSERT_EQ(w.AddTrack(kHandlerVideo, &video, sizeof video, &id), 0);
  EXPECT_EQ(id, 1u);
  // 45 degrees is refused, as are start-code form 4 and moov placement 1.
  EXPECT_EQ(w.SetRotation(id, 45), kMp4BadArgument);
  EXPECT_EQ(w.SetStartCodeForm(id, 4), kMp4BadArgument);
  EXPECT_EQ(w.SetMoovPlacement(1), kMp4BadArgument);
  Mp4SampleRecord rec;
  rec.nLength = 4;
  // Track 7 does not exist, and on track 1 a null data pointer with length 4 is refused.
  EXPECT_EQ(w.WriteSample(7, nullptr, rec), kMp4BadArgument);
  EXPECT_EQ(w.WriteSample(id, nullptr, rec), kMp4BadArgument);
  // Finish succeeds with a track that holds no samples; a second Finish is refused.
  ASSERT_EQ(w.Finish(), 0);
  EXPECT_EQ(w.Finish(), kMp4BadArgument);
}

}  // namespace
}  // namespace kuvo
