// MP4Spliter on files other programs write: ffmpeg's plain layout, "moov"
// in front, fragmented, and a 64-bit media-data header. Every sample must
// be the one ffprobe reports, in size, time and sync flag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "mp4/byte_order.h"
#include "mp4/mp4_reader.h"
#include "tests/convert/media_probe.h"

namespace kuvo {
namespace {

// One line of ffprobe's packet listing: size in bytes, decode time in seconds, and whether the
// packet is a key frame.
struct Packet {
  uint32_t size = 0;
  double time = 0;  // seconds
  bool key = false;
};

// Runs ffprobe on one stream and parses each CSV line as time, size, flags. Lines where fewer than
// two numbers parse, such as a non-numeric time, are skipped.
std::vector<Packet> ProbePackets(const std::string& path, const char* stream) {
  const std::string text = test::RunCommand(std::string("ffprobe -v error -select_streams ") + stream +
                                            " -show_entries packet=size,dts_time,flags -of csv=p=0 '" + path + "'");
  std::vector<Packet> packets;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    Packet p;
    char flags[16] = {};
    double time = 0;
    unsigned size = 0;
    if (std::sscanf(line.c_str(), "%lf,%u,%15s", &time, &size, flags) < 2) continue;
    // Negative decode times become 0, so they can be compared with the reader's times.
    p.time = std::max(0.0, time);
    p.size = size;
    // The flags field is read as at most 15 characters, and a leading 'K' marks a key packet.
    p.key = flags[0] == 'K';
    packets.push_back(p);
  }
  return packets;
}

// Reads the whole file in 64 KiB chunks and returns an empty vector when the file cannot be
// opened.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// ffmpeg's plain layout has an 8-byte "free" box before "mdat"; the two
// headers together become one 16-byte 64-bit "mdat" header.
void MakeMdat64(const std::string& path) {
  std::vector<uint8_t> bytes = ReadAll(path);
  size_t at = 0;
  while (at + 16 <= bytes.size()) {
    const uint32_t size = LoadBe32(&bytes[at]);
    if (LoadBe32(&bytes[at + 4]) == FourCC("free") && size == 8 && LoadBe32(&bytes[at + 12]) == FourCC("mdat")) {
      // The new 16-byte header replaces free's 8 bytes plus mdat's 8-byte header. The box must
      // therefore grow by 8 to start where free did. For example, an mdat of size 1000 becomes
      // 1008, and its 992 payload bytes keep their file offsets.
      const uint64_t mdat = LoadBe32(&bytes[at + 8]) + 8;
      // A 32-bit size of 1 means a 64-bit size follows the type.
      StoreBe32(&bytes[at], 1);
      StoreBe32(&bytes[at + 4], FourCC("mdat"));
      StoreBe64(&bytes[at + 8], mdat);
      WriteAll(path, bytes);
      return;
    }
    // A box size below 8 would not move the walk past the header, so the walk stops there with a
    // failure.
    ASSERT_GE(size, 8u);
    at += size;
  }
  FAIL() << "no free + mdat pair in " << path;
}

class ReaderOnFfmpegFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(ReaderOnFfmpegFiles, SamplesAreTheOnesFfprobeReports) {
  test::TempDir dir;
  const std::string layout = GetParam();
  const std::string path = dir.path + "in.mp4";
  // "plain" and "mdat64" use ffmpeg's default layout; mdat64 is rewritten after encoding.
  std::string flags = layout == "faststart" ? "-movflags +faststart"
                      : layout == "fragmented" ? "-movflags frag_keyframe+empty_moov"
                                               : "";
  int status = 0;
  // Two seconds of 25 fps H.264 with a key frame every 12 frames, plus 44.1 kHz AAC. stderr is
  // merged so that errors are captured with the command's status.
  test::RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=320x160:rate=25 -f lavfi -i sine=frequency=440:"
                   "sample_rate=44100 -t 2 -c:v libx264 -g 12 -pix_fmt yuv420p -c:a aac " + flags + " '" + path +
                   "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  if (layout == "mdat64") MakeMdat64(path);

  MP4Spliter reader;
  ASSERT_EQ(reader.Open(path.c_str()), 0);
  std::vector<Mp4TrackInfo> tracks;
  ASSERT_EQ(reader.GetTrackList(&tracks), 0);
  ASSERT_EQ(tracks.size(), 2u);
  for (const Mp4TrackInfo& track : tracks) {
    // Any track that is not video is treated as the audio track and checked against the first
    // audio stream.
    const bool video = track.dwHandler == kHandlerVideo;
    const std::vector<Packet> expected = ProbePackets(path, video ? "v:0" : "a:0");
    ASSERT_FALSE(expected.empty());
    if (video) {
      Mp4VideoDescription d;
      ASSERT_EQ(reader.GetVideoDescription(track.nTrackId, &d), 0);
      EXPECT_EQ(d.nWidth, 320u);
      EXPECT_NEAR(d.fFrameRate, 25.0f, 0.01f);
    } else {
      Mp4AudioDescription d;
      ASSERT_EQ(reader.GetAudioDescription(track.nTrackId, &d), 0);
      EXPECT_EQ(d.nSampleRate, 44100u);
      const uint8_t* config = nullptr;
      uint32_t size = 0;
      ASSERT_EQ(reader.GetDecoderConfig(track.nTrackId, &config, &size), 0);
      EXPECT_GE(size, 2u);  // AudioSpecificConfig of AAC
      // The first five bits of an AudioSpecificConfig are the object type, so shifting the first
      // byte right by 3 yields them, and 2 is AAC LC.
      EXPECT_EQ(config[0] >> 3, 2);  // object type: AAC-LC
    }
    // A one-byte buffer first: result 10 with the needed size, the sample stays next.
    uint8_t tiny[1];
    Mp4SampleRecord record;
    ASSERT_EQ(reader.ReadSample(track.nTrackId, tiny, 1, &record), kMp4BufferTooSmall);
    EXPECT_EQ(record.nLength, expected[0].size);
    std::vector<uint8_t> buffer(1 << 20);
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(reader.ReadSample(track.nTrackId, buffer.data(), uint32_t(buffer.size()), &record), 0) << i;
      EXPECT_EQ(record.nLength, expected[i].size) << i;
      // The reader's decode times are in milliseconds and must be within 1 ms of ffprobe's.
      EXPECT_NEAR(record.nDecodeTime, expected[i].time * 1000, 1.0) << i;
      EXPECT_EQ(record.nSync != 0, expected[i].key) << i;
    }
    // Once every sample has been read, the next read must report the end of the track.
    EXPECT_EQ(reader.ReadSample(track.nTrackId, buffer.data(), uint32_t(buffer.size()), &record), kMp4EndOfTrack);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReaderOnFfmpegFiles,
                         ::testing::Values("plain", "faststart", "fragmented", "mdat64"));

TEST(Mp4Reader, SeekLandsOnTheSoundSampleAtOrBeforeTheTime) {
  test::TempDir dir;
  const std::string path = dir.path + "in.mp4";
  int status = 0;
  test::RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=160x80:rate=25 -f lavfi -i sine=sample_rate=48000 -t 3 "
                   "-c:v libx264 -c:a aac '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  MP4Spliter reader;
  ASSERT_EQ(reader.Open(path.c_str()), 0);
  std::vector<Mp4TrackInfo> tracks;
  reader.GetTrackList(&tracks);
  uint32_t audio = 0;
  for (const auto& t : tracks) {
    if (t.dwHandler == kHandlerSound) audio = t.nTrackId;
  }
  ASSERT_NE(audio, 0u);
  const std::vector<Packet> packets = ProbePackets(path, "a:0");
  for (const uint32_t target : {0u, 1000u, 1500u, 2900u}) {
    uint32_t landed = 0;
    ASSERT_EQ(reader.Seek(audio, target, &landed), 0);
    size_t expect = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      // The expected landing is the last packet at or before the target. The 0.5 ms slack absorbs
      // rounding of seconds to milliseconds.
      if (packets[i].time * 1000 <= target + 0.5) expect = i;
    }
    EXPECT_NEAR(landed, packets[expect].time * 1000, 1.0) << target;
    std::vector<uint8_t> buffer(8192);
    Mp4SampleRecord record;
    ASSERT_EQ(reader.ReadSample(audio, buffer.data(), uint32_t(buffer.size()), &record), 0);
    // The read after a seek must return the very sample whose time Seek reported.
    EXPECT_EQ(record.nDecodeTime, landed);
    EXPECT_EQ(record.nLength, packets[expect].size);
  }
}

TEST(Mp4Reader, RefusesWhatIsNotAnMp4File) {
  test::TempDir dir;
  const std::string path = dir.path + "text.mp4";
  WriteAll(path, std::vector<uint8_t>(100, 'x'));
  MP4Spliter reader;
  // A null path is rejected as a bad argument. A 100-byte text file and a missing file both fail
  // as unreadable, and a reader that never opened a file refuses to list tracks.
  EXPECT_EQ(reader.Open(nullptr), kMp4BadArgument);
  EXPECT_EQ(reader.Open(path.c_str()), kMp4ReadFailed);
  EXPECT_EQ(reader.Open((dir.path + "missing.mp4").c_str()), kMp4ReadFailed);
  std::vector<Mp4TrackInfo> tracks;
  EXPECT_EQ(reader.GetTrackList(&tracks), kMp4BadArgument);
}

}  // namespace
}  // namespace kuvo
