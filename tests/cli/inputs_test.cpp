// Inputs: damaged ones are refused or reported, never passed off as a
// success; any name works in any locale; a file that cannot be used is
// named with the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "tests/cli/camera_clip.h"
#include "tests/cli/cli_run.h"
#include "tools/fixtures/camera_files.h"
#include "tools/fixtures/record_writer.h"
#include "tools/scene/scene_camera_files.h"

namespace kuvo::clitest {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// Writes a dual-fisheye photo from scene::ExampleDualCamera(4) at `width` pixels wide and returns
// `path`, so a call can be used as an input argument; failure is recorded by EXPECT_TRUE rather
// than stopping the test.
std::string ScenePhoto(const std::string& path, int width) {
  std::string error;
  EXPECT_TRUE(scene::WriteDualFisheyePhoto(path, scene::ExampleDualCamera(4), width, &error)) << error;
  return path;
}

// Builds a 256 x 128 test-pattern photo around the given stored record, letting each case vary
// only the record bytes.
std::string RecordPhoto(const std::string& path, const Bytes& record) {
  std::string error;
  EXPECT_TRUE(fixtures::WriteCameraPhoto(path, fixtures::TestPattern(256, 128), record, false, &error)) << error;
  return path;
}

// Items for a dual-lens record whose lens values come from `para`, so a single bad field such as
// an infinite fFov can be tried.
std::vector<fixtures::RecordItem> DualItems(const DoubleFisheyeCameraPara& para) {
  return {fixtures::UuidItem("0f8e5d2c-1b3a-4c6d-9e8f-7a6b5c4d3e2f"), fixtures::CameraTypeItem(2),
          fixtures::DualLensItem(para)};
}

// Returns the offset of the first occurrence of `marker`, or std::string::npos when it is absent.
size_t Find(const std::string& bytes, const std::string& marker) { return bytes.find(marker); }

// Strips trailing newlines, then returns what follows the last remaining newline: "a\nb\n\n" gives
// "b", text without a newline is returned whole, and "" stays "".
std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

TEST(CliInputs, DamagedPhotosGiveTheirResultNotSuccess) {
  Scratch s;
  fixtures::RecordOptions cut;
  // Passed to StoredRecord below, so the record in damaged.jpg cannot be deciphered.
  cut.dropCipherBytes = 4;
  DoubleFisheyeCameraPara infinite = scene::ExampleDualCamera(4);
  infinite.fFov = std::numeric_limits<float>::infinity();

  // Entropy-coded data cut in the middle, the end marker put back.
  const std::string whole = Slurp(ScenePhoto(s / "whole.jpg", 640));
  const size_t sos = Find(whole, "\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  // Keeps the headers and half of the scan. For a 10000-byte file with SOS at 600, that is 600 +
  // 4700 = 5300 bytes, plus the end-of-image marker.
  Spit(s / "cut.jpg", whole.substr(0, sos + (whole.size() - sos) / 2) + "\xFF\xD9");

  // 30 KB that claim 65500 x 65500 pixels in their frame header.
  std::string huge = Slurp(ScenePhoto(s / "small.jpg", 64));
  const size_t sof = Find(huge, "\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // In a baseline frame header, offset 5 from the marker holds the two-byte height followed by the
  // two-byte width, and both are overwritten here.
  huge.replace(sof + 5, 4, "\xFF\xDC\xFF\xDC");
  // Pads with zero bytes, or truncates, to exactly 30720 bytes, so the claimed size is far beyond
  // what the file can hold.
  huge.resize(30 * 1024, '\0');
  Spit(s / "huge.jpg", huge);

  std::string error;
  ASSERT_TRUE(fixtures::WriteStitchedPhoto(s / "pano.jpg", fixtures::TestPattern(128, 64), &error)) << error;

  // `status` is the expected exit status, `words` must appear in the output, and `written` says
  // whether out.jpg should exist afterwards.
  struct Case {
    const char* what;
    std::string input;
    int status;
    const char* words;
    bool written;
  } cases[] = {
      {"a record that cannot be deciphered",
       RecordPhoto(s / "damaged.jpg", fixtures::StoredRecord(fixtures::CameraItems(2), cut)), 1,
       "result -1 (0xFFFFFFFF): the calibration record could not be decrypted", false},
      {"an infinite field of view", RecordPhoto(s / "fov.jpg", fixtures::StoredRecord(DualItems(infinite))), 1,
       "result 1016", false},
      {"a picture cut short, its end marker put back", s / "cut.jpg", 3, "damaged or cut short", true},
      {"a picture claiming 65500 x 65500", s / "huge.jpg", 1, "result 32896 (0x8080)", false},
      {"no record at all: the panorama re-encoded", s / "pano.jpg", 0, "", true},
  };
  for (const Case& c : cases) {
    const std::string out = s / "out.jpg";
    // Removing the previous case's output means fs::exists below reflects this run alone.
    fs::remove(out);
    const auto started = std::chrono::steady_clock::now();
    const CliRun r = RunCli({"stitch-photo", c.input, out});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.words), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_EQ(fs::exists(out), c.written) << c.what;
    EXPECT_FALSE(HasTemporaryFile(s.dir)) << c.what;
    // The size is refused from the header; nothing picture-sized is made.
    if (c.status == 1) {
      // A refused input must fail within 10 s, which shows the size was rejected before decoding.
      EXPECT_LT(seconds, 10.0) << c.what;
    }
  }
}

TEST(CliInputs, ACutVideoIsReportedAndAnImpossibleLensRefused) {
  Scratch s;
  std::string error;
  fixtures::ClipSettings clip;
  clip.frames = 75;  // 3 s
  const Bytes record = fixtures::StoredRecord(fixtures::CameraItems(2));
  // The index in front: it still promises the whole length once the media
  // data behind it is cut.
  ASSERT_TRUE(fixtures::WriteCameraVideo(s / "whole.mp4", clip, fixtures::PatternFrames(), record,
                                         fixtures::Place::kTrak, "udta", &error, true))
      << error;
  const std::string whole = Slurp(s / "whole.mp4");
  Spit(s / "cut.mp4", whole.substr(0, whole.size() / 2));
  DoubleFisheyeCameraPara infinite = scene::ExampleDualCamera(4);
  infinite.fFov = std::numeric_limits<float>::infinity();
  ASSERT_TRUE(fixtures::WriteCameraVideo(s / "fov.mp4", clip, fixtures::PatternFrames(),
                                         fixtures::StoredRecord(DualItems(infinite)), fixtures::Place::kTrak, "udta",
                                         &error))
      << error;

  // `written` is the path whose name is expected as the last output line, or empty when no output
  // is expected.
  struct Case {
    const char* what;
    std::string input;
    int status;
    const char* words;
    std::string written;
  } cases[] = {
      {"the whole clip", s / "whole.mp4", 0, "", s / "whole_kuvo_0.mp4"},
      {"the clip cut in half", s / "cut.mp4", 3, "ends before its stated length", s / "cut_kuvo_0.mp4"},
      {"an infinite field of view", s / "fov.mp4", 1, "1016", ""},
  };
  for (const Case& c : cases) {
    // Outputs go into the same folder as the inputs, named from the input stem plus "_kuvo_0.mp4".
    const CliRun r = RunCli({"convert", "--output-dir", s.dir, "--quality", "low", c.input});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.words), std::string::npos) << c.what << "\n" << r.output;
    if (!c.written.empty()) {
      EXPECT_EQ(LastLine(r.output), c.written) << c.what;
      EXPECT_TRUE(fs::exists(c.written)) << c.what;
    }
  }
  // The refused lens must leave no output under its derived name.
  EXPECT_FALSE(fs::exists(s / "fov_kuvo_0.mp4"));
  EXPECT_FALSE(HasTemporaryFile(s.dir));
}

// Names in Cyrillic, CJK, with an accent or with bytes that are not UTF-8,
// under the C locale: the libraries get names they can open.
TEST(CliInputs, AnyNameWorksInTheCLocale) {
  Scratch s;
  const std::string clip = CameraClip(s / "видео.mp4");
  // The \xFF byte makes this name invalid UTF-8.
  const std::string photo = ScenePhoto(s / "照片 é \xFF.jpg", 256);
  ASSERT_FALSE(::testing::Test::HasFailure());
  // Added to the child's environment so the runs happen under the C locale.
  const std::vector<std::string> c = {"LC_ALL=C", "LANG=C"};

  CliRun r = RunCli({"convert", "--output-dir", s.dir, clip}, c);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(LastLine(r.output), s / "видео_kuvo_0.mp4");
  EXPECT_TRUE(fs::exists(s / "видео_kuvo_0.mp4"));

  // The output name contains the non-UTF-8 byte \xFE and must still be created.
  r = RunCli({"stitch-photo", photo, s / "全景 \xFE.jpg"}, c);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(s / "全景 \xFE.jpg"));

  // MediaInfo reads the frame size through our descriptor, whatever the name.
  r = RunCli({"probe", clip}, c);
  EXPECT_EQ(r.status, 0) << r.output;
  // The frame size is only checked when the output shows MediaInfo was available.
  if (r.output.find("MediaInfo unavailable") == std::string::npos) {
    EXPECT_NE(r.output.find("Frame size:   128 x 64"), std::string::npos) << r.output;
  }
}

TEST(CliInputs, AFileThatCannotBeUsedIsNamedWithTheReason) {
  Scratch s;
  // Starts with an ftyp header, so only the missing permission, not the content, can cause its
  // refusal.
  Spit(s / "locked.mp4", "\0\0\0\x20" "ftypisom");
  // Mode 0 is only enforced for the "nobody" run, which is why this case sets asUser.
  chmod((s / "locked.mp4").c_str(), 0);
  Spit(s / "notes.mp4", "just some text, not a video");
  Spit(s / "empty.mp4", "");
  fs::create_directory(s / "folder.mp4");
  struct Problem {
    std::string path;
    const char* reason;
    bool asUser;
  } problems[] = {
      {s / "missing.mp4", "no such file", false},
      {s / "folder.mp4", "is a folder, not a file", false},
      {s / "locked.mp4", "cannot be read: Permission denied", true},
      {s / "notes.mp4", "is neither an MP4/MOV video nor a JPEG photo", false},
      {s / "empty.mp4", "is empty", false},
  };
  for (const Problem& p : problems) {
    // Each problem is sent through all three commands, and each must name the path with the same
    // reason.
    const std::vector<std::vector<std::string>> commands = {
        {"convert", "--output-dir", s.dir, p.path},
        {"stitch-photo", p.path, s / "out.jpg"},
        {"merge", "--output", s / "joined.mp4", p.path},
    };
    for (const auto& command : commands) {
      const CliRun r = RunCli(command, {}, p.asUser);
      EXPECT_EQ(r.status, 1) << command[0] << " " << p.path << "\n" << r.output;
      EXPECT_NE(r.output.find(p.path + ": " + p.reason), std::string::npos) << command[0] << "\n" << r.output;
      // None of the outputs may mention "qualified camera".
      EXPECT_EQ(r.output.find("qualified camera"), std::string::npos) << r.output;
    }
  }
  // Only the four prepared entries remain: missing.mp4, out.jpg and joined.mp4 were never created.
  EXPECT_EQ(Everything(s.dir), (std::set<std::string>{"empty.mp4", "folder.mp4", "locked.mp4", "notes.mp4"}));
}

TEST(CliInputs, NamesWithADashAfterTheEndOfOptionsAndAStartBeyondTheEnd) {
  Scratch s;
  CameraClip(s / "-clip.mp4");
  ScenePhoto(s / "-in.jpg", 256);
  ASSERT_FALSE(::testing::Test::HasFailure());

  // Runs in s.dir, so the relative names resolve there; "--" marks the names starting with '-' as
  // operands.
  CliRun r = RunCli({"stitch-photo", "--", "-in.jpg", "-out.jpg"}, {}, false, s.dir);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(s / "-out.jpg"));
  // "." as the output folder is the working directory, s.dir.
  r = RunCli({"convert", "--output-dir", ".", "--", "-clip.mp4"}, {}, false, s.dir);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::exists(s / "-clip_kuvo_0.mp4"));
  r = RunCli({"probe", "--json", "--", "-clip.mp4"}, {}, false, s.dir);
  EXPECT_EQ(r.status, 0) << r.output;
  // Without "--" such a name is an unknown option, and the message says so.
  r = RunCli({"stitch-photo", "-in.jpg", "x.jpg"}, {}, false, s.dir);
  // Exit status 2 is the usage-error case, distinct from the 1 used for unusable inputs.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("goes after '--'"), std::string::npos) << r.output;

  // A start offset of 100 that lies past the clip's end is refused as a usage error, with the
  // input named in the message.
  r = RunCli({"convert", "--output-dir", s.dir, "--start", "100", s / "-clip.mp4"});
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("--start 100 is beyond the end of " + s / "-clip.mp4"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace kuvo::clitest
