// Real videos and photos from the fixture generator, read by the readers,
// and the writer that marks a video as stitched, checked by an independent
// decoder: the pictures must not change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "calibration/camera_file.h"
#include "calibration/calibration_codes.h"
#include "calibration/container_readers.h"
#include "mp4/input_file.h"
#include "mp4/box_insert.h"
#include "calibration/spherical_metadata.h"
#include "scratch_dir.h"
#include "tools/fixtures/camera_files.h"

namespace kuvo {
namespace {

using fixtures::Bytes;
using fixtures::Place;

std::string Shell(const std::string& command) {
  // The unique_ptr closes the pipe with pclose on every return path; the command's exit status is
  // thrown away, and only its standard output comes back.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string out;
  // If popen fails, the caller gets an empty string, the same as a command that printed nothing.
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

// `command -v` exits 0 only when the tool is on the PATH, so the FFmpeg-based checks are skipped,
// not failed, on machines without it.
bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// Per-frame checksums of every stream, as FFmpeg decodes them.
std::string FrameChecksums(const std::string& path) {
  // `-map 0` takes every stream, so audio is hashed too, and `2>&1` puts decode errors into the
  // text that gets compared.
  return Shell("ffmpeg -v error -i '" + path + "' -map 0 -f framemd5 - 2>&1");
}

// PathOf, Write and dir_ come from the ScratchDir base, so every file a test makes lives under one
// per-test folder.
class CameraFiles : public testing::ScratchDir {
 protected:
  fixtures::ClipSettings clip_;
};

TEST_F(CameraFiles, VideosCarryTheirRecordWhereverItIsPut) {
  // type is the camera type stored in the record, and expected is what ReadCameraTypeReport must
  // return for it. The 1000 case expects 512, so a stored type is not always returned unchanged.
  struct Case { Place place; const char* box; bool faststart; int type; int expected; };
  const Case cases[] = {
      {Place::kMoov, "udta", false, 2, 2}, {Place::kMoov, "udat", true, 1, 1},
      {Place::kTrak, "udta", true, 1000, 512}, {Place::kTrak, "udat", false, 700, 700},
      {Place::kTopLevel, "udta", false, 1, 1},
  };
  for (const auto& c : cases) {
    // Each case writes to the same name, replacing the previous case's file.
    const std::string path = PathOf("camera.mp4");
    std::string error;
    ASSERT_TRUE(fixtures::WriteCameraVideo(path, clip_, fixtures::PatternFrames(),
                                           fixtures::StoredRecord(fixtures::CameraItems(c.type)), c.place,
                                           c.box, &error, c.faststart))
        << error;
    CameraTypeReport report;
    EXPECT_EQ(ReadCameraTypeReport(path.c_str(), &report), c.expected) << c.box;
    EXPECT_EQ(report.source, RecordSource::kMp4UserData);
    // A camera record alone does not make a video count as stitched.
    EXPECT_EQ(IsStitchedMp4(path.c_str()), 0);
    if (HaveFfmpeg()) {
      const std::string sums = FrameChecksums(path);  // still decodes, every frame
      size_t videoFrames = 0;
      // Counts framemd5 lines for stream 0, taken as the video stream; stream 1 below is taken as
      // audio.
      for (size_t at = sums.find("\n0,"); at != std::string::npos; at = sums.find("\n0,", at + 1)) ++videoFrames;
      EXPECT_EQ(videoFrames, static_cast<size_t>(clip_.frames)) << sums;
      EXPECT_NE(sums.find("\n1,"), std::string::npos) << "no audio";
    }
  }
}

TEST_F(CameraFiles, PhotosCarryTheirRecordInExif) {
  const std::string path = PathOf("camera.jpg");
  std::string error;
  ASSERT_TRUE(fixtures::WriteCameraPhoto(path, fixtures::TestPattern(96, 48),
                                         fixtures::StoredRecord(fixtures::CameraItems(2)), true, &error));
  EXPECT_EQ(ReadCameraType(path.c_str()), 2);
  JpegCameraMode mode;
  EXPECT_EQ(ReadJpegCameraMode(path.c_str(), &mode), 2);
  EXPECT_EQ(IsStitchedJpeg(path.c_str()), 0);
  if (std::system("command -v djpeg >/dev/null 2>&1") == 0) {
    EXPECT_EQ(Shell("djpeg -pnm '" + path + "' | head -c 2"), "P6");
  }
}

TEST_F(CameraFiles, MarkingAVideoKeepsItsPicturesWhereverMoovStands) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  for (bool faststart : {false, true}) {
    const std::string path = PathOf(faststart ? "front.mp4" : "back.mp4");
    std::string error;
    ASSERT_TRUE(fixtures::WriteCameraVideo(path, clip_, fixtures::PatternFrames(),
                                           fixtures::StoredRecord(fixtures::CameraItems(2)), Place::kTrak,
                                           "udta", &error, faststart));
    const std::string before = FrameChecksums(path);
    ASSERT_EQ(IsStitchedMp4(path.c_str()), 0);
    ASSERT_EQ(MarkMp4Stitched(path.c_str()), 0);
    EXPECT_EQ(IsStitchedMp4(path.c_str()), 1) << faststart;
    EXPECT_EQ(FrameChecksums(path), before) << faststart;
    // The spherical box went in front of the user data, so both are found.
    EXPECT_EQ(ReadCameraType(path.c_str()), 2);
    // Marking twice changes nothing.
    const Bytes once = fixtures::ReadFile(path);
    // Marking an already-marked file must succeed and leave it byte-for-byte the same.
    EXPECT_EQ(MarkMp4Stitched(path.c_str()), 0);
    EXPECT_EQ(fixtures::ReadFile(path), once);
    // FFmpeg reads the projection back from the box.
    EXPECT_NE(Shell("ffprobe -v error -show_streams '" + path + "'").find("side_data"), std::string::npos)
        << Shell("ffprobe -v error -show_streams '" + path + "'");
  }
}

TEST_F(CameraFiles, MarkingMovesChunkOffsetsOnlyWhenMediaFollows) {
  for (bool moovFirst : {true, false}) {
    fixtures::Mp4Skeleton layout;
    // A skeleton without user data, so only the moov layout differs between the two rounds.
    layout.userData = Place::kNone;
    layout.moovFirst = moovFirst;
    const Bytes original = fixtures::BuildMp4Skeleton(layout);
    const std::string path = Write("skeleton.mp4", original);
    ASSERT_EQ(MarkMp4Stitched(path.c_str()), 0);
    const Bytes marked = fixtures::ReadFile(path);
    const uint8_t moovType[] = {'m', 'o', 'o', 'v'};
    // Steps back 4 bytes from the "moov" type to the box's big-endian size field, which is where
    // the box starts.
    const size_t oldMoov = std::search(original.begin(), original.end(), std::begin(moovType), std::end(moovType)) -
                           original.begin() - 4;
    // The size the rebuilt moov must have: the old size plus the 24 header bytes and the spherical
    // payload that marking adds.
    const size_t grown = LoadBe32(&original[oldMoov]) + 24 + kSphericalVideoPayloadSize;
    if (moovFirst) {
      ASSERT_EQ(marked.size(), original.size() + 24 + kSphericalVideoPayloadSize);
    } else {
      // A "moov" that ends the file is edited in place: the grown one is
      // appended, the old one becomes "free", no media byte moves.
      ASSERT_EQ(marked.size(), original.size() + grown);
      // Everything up to and including the old size field is unchanged. Only the type is
      // overwritten, and the old contents stay behind as padding.
      EXPECT_TRUE(std::equal(original.begin(), original.begin() + oldMoov + 4, marked.begin()));
      EXPECT_EQ(LoadBe32(&marked[oldMoov + 4]), FourCC("free"));
      EXPECT_TRUE(std::equal(original.begin() + oldMoov + 8, original.end(), marked.begin() + oldMoov + 8));
    }
    // Reads the first stco entry: after the 4-byte type come 4 bytes of version and flags and a
    // 4-byte entry count, so the entry sits 12 bytes past the type.
    auto chunkOffset = [](const Bytes& file) {
      const uint8_t stco[] = {'s', 't', 'c', 'o'};
      auto it = std::search(file.begin(), file.end(), std::begin(stco), std::end(stco));
      return LoadBe32(&*(it + 12));
    };
    const uint32_t offset = chunkOffset(marked);
    // The offset moves by a fixed amount when moov comes before the media, and does not move when
    // moov ends the file.
    EXPECT_EQ(offset, chunkOffset(original) + (moovFirst ? 441u : 0u));
    // The offset still points at the same media bytes.
    EXPECT_EQ(marked[offset], original[chunkOffset(original)]);
    EXPECT_EQ(IsStitchedMp4(path.c_str()), 1);
  }
}

TEST_F(CameraFiles, MarkingRefusesWhatItCannotDoWithoutHarm) {
  fixtures::Mp4Skeleton layout;
  const Bytes good = fixtures::BuildMp4Skeleton(layout);
  // Three files that must be refused: one with no moov, one fragmented by a trailing moof, and one
  // cut 10 bytes short.
  const Bytes noMoov = fixtures::Box("ftyp", Bytes(8, 0));
  Bytes fragmented = good;
  const Bytes moof = fixtures::Box("moof", Bytes(8, 0));
  fixtures::Append(fragmented, moof.data(), moof.size());
  Bytes truncated(good.begin(), good.end() - 10);
  // The casts give all three pointers the same const type, so the braced list can deduce one
  // element type.
  for (const Bytes* file : {&noMoov, static_cast<const Bytes*>(&fragmented), static_cast<const Bytes*>(&truncated)}) {
    const std::string path = Write("bad.mp4", *file);
    EXPECT_NE(MarkMp4Stitched(path.c_str()), 0);
    EXPECT_EQ(fixtures::ReadFile(path), *file);  // untouched
  }
  // A missing path has its own return code, kContainerCannotOpen, instead of a generic failure.
  EXPECT_EQ(MarkMp4Stitched(PathOf("missing.mp4").c_str()), kContainerCannotOpen);
  // Nothing left behind in the folder but the test's own files.
  size_t files = 0;
  // Only bad.mp4 should remain: a refused mark must leave no working file beside the input.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(CameraFiles, StitchedFilesFromTheWritersAreRecognised) {
  std::string error;
  const std::string video = PathOf("pano.mp4");
  ASSERT_TRUE(fixtures::WriteStitchedVideo(video, clip_, fixtures::PatternFrames(), &error)) << error;
  EXPECT_EQ(IsStitchedMp4(video.c_str()), 1);
  // A stitched file without a camera record reads as kCalibCannotRead, not as a camera type.
  EXPECT_EQ(ReadCameraType(video.c_str()), kCalibCannotRead);
  const std::string photo = PathOf("pano.jpg");
  ASSERT_TRUE(fixtures::WriteStitchedPhoto(photo, fixtures::TestPattern(64, 32), &error)) << error;
  EXPECT_EQ(IsStitchedJpeg(photo.c_str()), 1);
}

}  // namespace
}  // namespace kuvo
