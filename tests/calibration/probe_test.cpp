// kuvo-cli probe on each kind of generated file, as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/mediainfo_binding.h"
#include "scratch_dir.h"
#include "tools/fixtures/camera_files.h"
#include "tools/fixtures/hostile_files.h"

namespace kuvo {
namespace {

using fixtures::Bytes;
using fixtures::Place;

// status stays -1 if the command cannot be started or does not exit normally.
struct Result {
  int status = -1;
  std::string out;
};

// Failures are recorded through EXPECT rather than ASSERT, so the caller goes on with whatever
// object came back and its checks report the missing keys.
QJsonObject ParseObject(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
  EXPECT_TRUE(doc.isObject()) << text;
  return doc.object();
}

// KUVO_CLI names the binary under test. Stderr is merged into out, so error messages can be
// searched along with normal output.
Result Probe(const std::string& args) {
  const std::string command = std::string(KUVO_CLI) + " probe " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Result r;
  if (!pipe) return r;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) r.out += buffer;
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

class ProbeCommand : public testing::ScratchDir {
 protected:
  // Single quotes keep the shell from splitting or expanding the names; none of the test names
  // contains a single quote.
  std::string Quoted(const std::string& path) { return "'" + path + "'"; }
  fixtures::ClipSettings clip_;
};

TEST_F(ProbeCommand, AnswersInJsonOnEveryKindOfFile) {
  // Width and height come only when MediaInfo binds. Without it, the probe must report 0 for both.
  const bool mediaInfo = mediainfo::Bind() == 1;
  std::string error;
  const std::string video = PathOf("camera.mp4"), photo = PathOf("camera.jpg");
  const std::string panoVideo = PathOf("pano.mp4"), panoPhoto = PathOf("pano.JPG");
  ASSERT_TRUE(fixtures::WriteCameraVideo(video, clip_, fixtures::PatternFrames(),
                                         fixtures::StoredRecord(fixtures::CameraItems(2)), Place::kTrak, "udat",
                                         &error));
  ASSERT_TRUE(fixtures::WriteCameraPhoto(photo, fixtures::TestPattern(96, 48),
                                         fixtures::StoredRecord(fixtures::CameraItems(1)), false, &error));
  ASSERT_TRUE(fixtures::WriteStitchedVideo(panoVideo, clip_, fixtures::PatternFrames(), &error, true));
  ASSERT_TRUE(fixtures::WriteStitchedPhoto(panoPhoto, fixtures::TestPattern(80, 40), &error));
  // A bare stored record with no media around it, whose type 1234 the probe must report as 512.
  const std::string high = Write("high.bin", fixtures::StoredRecord(fixtures::CameraItems(1234)));

  struct Case { std::string path; int type; bool stitched; int width, height; };
  const Case cases[] = {
      {video, 2, false, 64, 32}, {photo, 1, false, 96, 48}, {panoVideo, 1001, true, 64, 32},
      {panoPhoto, 1001, true, 80, 40}, {high, 512, false, 0, 0},
  };
  for (const auto& c : cases) {
    const Result r = Probe("--json " + Quoted(c.path));
    EXPECT_EQ(r.status, 0) << r.out;
    const QJsonObject o = ParseObject(r.out);
    EXPECT_EQ(o.value("camera_type").toInt(-99), c.type) << r.out;
    // Each default is chosen to be the wrong answer, so a missing key fails the check instead of
    // passing by accident.
    EXPECT_EQ(o.value("stitched").toBool(!c.stitched), c.stitched) << r.out;
    EXPECT_EQ(o.value("file").toString().toStdString(), c.path);
    const int w = mediaInfo ? c.width : 0, h = mediaInfo ? c.height : 0;
    EXPECT_EQ(o.value("width").toInt(-1), w) << r.out;
    EXPECT_EQ(o.value("height").toInt(-1), h) << r.out;
  }
}

// Whatever the name, the answer is one valid JSON object naming the file.
TEST_F(ProbeCommand, JsonHoldsAnyName) {
  std::string error;
  // One seed photo is built and read back once, then written under each awkward name below.
  const Bytes photo = [&] {
    const std::string path = PathOf("seed.jpg");
    EXPECT_TRUE(fixtures::WriteCameraPhoto(path, fixtures::TestPattern(64, 32),
                                           fixtures::StoredRecord(fixtures::CameraItems(2)), false, &error));
    return fixtures::ReadFile(path);
  }();
  struct Case { const char* name; bool utf8; };
  // Covers quotes, backslashes, control characters, non-ASCII text, bytes that are not valid
  // UTF-8, and a leading dash.
  const Case cases[] = {
      {"quote\"back\\slash.jpg", true}, {"line\nbreak\ttab.jpg", true}, {"фото é 照片.jpg", true},
      {"bad\xff\xfe.jpg", false}, {"-dash.jpg", true},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.name, photo);
    // `--` ends option parsing, so no file name can be taken as an option.
    const Result r = Probe("--json -- " + Quoted(path));
    EXPECT_EQ(r.status, 0) << r.out;
    const QJsonObject o = ParseObject(r.out);
    EXPECT_EQ(o.value("camera_type").toInt(), 2) << c.name;
    if (c.utf8) {
      EXPECT_EQ(o.value("file").toString().toStdString(), path);
      EXPECT_FALSE(o.contains("file_bytes_hex"));
    } else {
      // A name that is not valid UTF-8 cannot go into a JSON string, so the probe gives its raw
      // bytes as hex instead, and this decodes them back to the path.
      EXPECT_EQ(QByteArray::fromHex(o.value("file_bytes_hex").toString().toLatin1()).toStdString(), path);
    }
  }
}

TEST_F(ProbeCommand, ExplainsCodesInPlainWords) {
  fixtures::RecordOptions broken;
  // Removing 4 cipher bytes leaves a record that is found but cannot be decrypted, which the probe
  // reports as -1.
  broken.dropCipherBytes = 4;
  struct Case { Bytes file; const char* words; };
  const Case cases[] = {
      {Bytes(300, 'n'), "1001 (no sync word in the payload (1005))"},
      {fixtures::StoredRecord(fixtures::CameraItems(2), broken), "-1 (the calibration record could not be decrypted)"},
      {{}, "1002 (the file is empty)"},
      {fixtures::StoredRecord({fixtures::LensItem(28)}), "1015 (no camera-type item"},
      {fixtures::StoredRecord(fixtures::CameraItems(700)), "700 (camera type 700: no lens tables)"},
  };
  for (const auto& c : cases) {
    // Without --json, the probe prints the text report. Each of these files still exits 0 and is
    // only called unqualified.
    const Result r = Probe(Quoted(Write("file.mp4", c.file)));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string("Camera type:  ") + c.words), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("This file is not captured by a qualified camera!"), std::string::npos) << r.out;
  }
}

// Files made to hurt a reader: each is answered, and the "Player" verdict
// is the player's own decision (the window refuses exactly these).
TEST_F(ProbeCommand, CraftedFilesAreRefusedAsThePlayerRefusesThem) {
  // The expected verdict for each hostile kind. `at` throws for a kind that is not listed, so a
  // new kind cannot go untested.
  const std::map<fixtures::HostileKind, std::string> expected = {
      {fixtures::HostileKind::kSttsCount, "refused-damaged"},
      {fixtures::HostileKind::kStszCount, "refused-damaged"},
      {fixtures::HostileKind::kOverlongTrack, "refused-damaged"},
      {fixtures::HostileKind::kManyTracks, "refused-damaged"},
      {fixtures::HostileKind::kNestedTracks, "refused-damaged"},
      {fixtures::HostileKind::kNoRecordLarge, "not-from-a-qualified-camera"},
      {fixtures::HostileKind::kHugeUserData, "not-from-a-qualified-camera"},
      // The record behind 1,000 other segments is not where the lens-table
      // builders look: no record, as the window and view say.
      {fixtures::HostileKind::kLateExif, "not-from-a-qualified-camera"},
      {fixtures::HostileKind::kLensLength, "refused-lens-record"},
  };
  for (const fixtures::HostileFile& f : fixtures::HostileFiles()) {
    std::string error;
    const std::string path = PathOf(std::string(f.name) + f.extension);
    ASSERT_TRUE(fixtures::WriteHostileFile(path, f.kind, &error)) << f.name << ": " << error;
    const Result r = Probe("--json " + Quoted(path));
    EXPECT_EQ(r.status, 0) << f.name << "\n" << r.out;
    const QJsonObject o = ParseObject(r.out);
    EXPECT_EQ(o.value("verdict").toString().toStdString(), expected.at(f.kind)) << f.name << "\n" << r.out;
    // The default is true, so a missing player_shows key counts as the player showing the file,
    // and the check fails.
    EXPECT_FALSE(o.value("player_shows").toBool(true)) << f.name;
    // Each hostile file is removed once checked, so the next one is written into a folder without
    // it.
    std::remove(path.c_str());
  }
  std::string error;
  const std::string path = PathOf("stts.mp4");
  ASSERT_TRUE(fixtures::WriteHostileFile(path, fixtures::HostileKind::kSttsCount, &error)) << error;
  // The same stts file in text mode must name the table and the entry count that caused the
  // refusal.
  const Result words = Probe(Quoted(path));
  EXPECT_NE(words.out.find("Player:       refused: its \"stts\" table claims 2147483647 entries"), std::string::npos)
      << words.out;
}

TEST_F(ProbeCommand, RefusesWhatItCannotOpen) {
  Result r = Probe(Quoted(PathOf("missing.mp4")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(PathOf("missing.mp4") + ": no such file"), std::string::npos) << r.out;
  // A folder is refused with status 1, the same as a missing file, but with its own message.
  r = Probe(Quoted(dir_.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("is a folder"), std::string::npos) << r.out;
  // No arguments at all is a usage error, status 2, set apart from a file that cannot be opened.
  r = Probe("");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("usage"), std::string::npos);
}

}  // namespace
}  // namespace kuvo
