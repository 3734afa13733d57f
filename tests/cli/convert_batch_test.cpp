// kuvo-cli convert with many inputs: the videos it can convert are
// converted whatever happens to the others, every failure is named with its
// reason, no file is ever replaced, and the JSON lines tell a job runner
// about every file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "tests/cli/camera_clip.h"
#include "tests/cli/cli_run.h"
#include "tools/fixtures/camera_files.h"
#include "tools/fixtures/record_writer.h"

namespace kuvo::clitest {
namespace {

namespace fs = std::filesystem;

// A small camera clip, a copy of it that nobody but root may read, and a
// clip cut in half behind an index that still promises its whole length.
struct Shoot {
  Scratch s;
  std::string a, b, locked, cut, out;
  Shoot() {
    std::string error;
    a = CameraClip(s / "a.mp4");
    b = s / "b.mp4";
    fs::copy_file(a, b);
    locked = s / "locked.mp4";
    fs::copy_file(a, locked);
    chmod(locked.c_str(), 0);
    fixtures::ClipSettings longer;
    longer.frames = 50;
    EXPECT_TRUE(fixtures::WriteCameraVideo(s / "whole.mp4", longer, fixtures::PatternFrames(),
                                           fixtures::StoredRecord(fixtures::CameraItems(2)), fixtures::Place::kTrak,
                                           "udta", &error, true))
        << error;
    const std::string whole = Slurp(s / "whole.mp4");
    cut = s / "cut.mp4";
    Spit(cut, whole.substr(0, whole.size() / 2));
    out = s / "out";
    fs::create_directory(out);
    chmod(out.c_str(), 0777);  // the runs as "nobody" write here
  }
  std::vector<std::string> Inputs() const { return {a, locked, cut, b}; }
};

std::vector<QJsonObject> JsonLines(const std::string& text) {
  std::vector<QJsonObject> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '{') continue;  // the summary on the standard error
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_TRUE(doc.isObject()) << line;
    lines.push_back(doc.object());
  }
  return lines;
}

TEST(CliConvertBatch, ConvertsTheRestAndNamesAnUnreadableAndACutVideo) {
  Shoot shoot;
  ASSERT_FALSE(::testing::Test::HasFailure());
  Spit(shoot.out + "/a_kuvo_0.mp4", "someone's file");  // taken: never replaced

  std::vector<std::string> args = {"convert", "--output-dir", shoot.out, "--quality", "low"};
  for (const std::string& in : shoot.Inputs()) args.push_back(in);
  const CliRun r = RunCli(args, {}, true);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("2 of 4 videos failed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(shoot.locked + ": cannot be read"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(shoot.cut + ": the input's video ends before its stated length"), std::string::npos)
      << r.output;
  EXPECT_EQ(Slurp(shoot.out + "/a_kuvo_0.mp4"), "someone's file");
  // The cut clip's frames are written (and reported); the unreadable one
  // leaves nothing.
  EXPECT_EQ(Everything(shoot.out),
            (std::set<std::string>{"a_kuvo_0.mp4", "a_kuvo_1.mp4", "b_kuvo_0.mp4", "cut_kuvo_0.mp4"}));
  for (const char* name : {"a_kuvo_1.mp4", "b_kuvo_0.mp4"})
    EXPECT_NE(r.output.find(shoot.out + "/" + name + "\n"), std::string::npos) << name << "\n" << r.output;
}

TEST(CliConvertBatch, JsonLinesNameEveryFileAndTwoBatchesAtOnceShareNoName) {
  Shoot shoot;
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::vector<std::string> args = {"convert", "--json", "--output-dir", shoot.out, "--quality", "low"};
  for (const std::string& in : shoot.Inputs()) args.push_back(in);
  // Two batches of the same videos into one folder at the same time.
  CliRun first, second;
  std::thread other([&] { second = RunCli(args, {}, true); });
  first = RunCli(args, {}, true);
  other.join();

  std::set<std::string> written;
  for (const CliRun* run : {&first, &second}) {
    EXPECT_EQ(run->status, 1) << run->output;
    const std::vector<QJsonObject> lines = JsonLines(run->output);
    ASSERT_FALSE(lines.empty()) << run->output;
    std::map<std::string, QJsonObject> results;
    std::set<std::string> started;
    for (const QJsonObject& o : lines) {
      const std::string input = o["input"].toString().toStdString();
      const QString event = o["event"].toString();
      if (event == "start") started.insert(input);
      if (event == "progress") {
        EXPECT_TRUE(started.count(input)) << input;
        EXPECT_GE(o["percent"].toInt(-1), 0);
      }
      if (event == "result") results[input] = o;
    }
    const QJsonObject summary = lines.back();
    EXPECT_EQ(summary["event"].toString(), "summary");
    EXPECT_EQ(summary["converted"].toInt(), 2);
    EXPECT_EQ(summary["cut_short"].toInt(), 1);
    EXPECT_EQ(summary["failed"].toInt(), 1);
    ASSERT_EQ(results.size(), 4u) << run->output;
    EXPECT_EQ(started, (std::set<std::string>{shoot.a, shoot.b, shoot.cut}));
    const std::map<std::string, QString> states = {
        {shoot.a, "done"}, {shoot.b, "done"}, {shoot.cut, "cut-short"}, {shoot.locked, "failed"}};
    for (const auto& [input, state] : states) {
      const QJsonObject& o = results[input];
      EXPECT_EQ(o["state"].toString(), state) << input;
      const std::string output = o["output"].toString().toStdString();
      if (state == "failed") {
        EXPECT_TRUE(output.empty()) << input;
        EXPECT_NE(o["reason"].toString().indexOf("cannot be read"), -1) << input;
        continue;
      }
      EXPECT_TRUE(fs::exists(output) && fs::file_size(output) > 0) << output;
      EXPECT_TRUE(written.insert(output).second) << output << " written by both batches";
    }
  }
  EXPECT_EQ(written.size(), 6u);
  EXPECT_EQ(Everything(shoot.out).size(), 6u);
  EXPECT_FALSE(HasTemporaryFile(shoot.out));
}

// Whenever TERM comes (while inputs are looked at, names claimed, a video
// converted or between two), the folder keeps only finished outputs: no
// empty claimed name, no part of a video.
TEST(CliConvertBatch, AStopLeavesOnlyFinishedOutputs) {
  Shoot shoot;
  ASSERT_FALSE(::testing::Test::HasFailure());
  for (int delayMs : {0, 150, 400, 900}) {
    SCOPED_TRACE(delayMs);
    const int pid =
        StartCli({"convert", "--output-dir", shoot.out, "--quality", "low", shoot.a, shoot.b, shoot.a, shoot.b});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const bool stopped = (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) ||
                         (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(stopped || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    for (const std::string& name : Everything(shoot.out))
      EXPECT_GT(fs::file_size(shoot.out + "/" + name), 0u) << name;
    EXPECT_FALSE(HasTemporaryFile(shoot.out));
  }
}

}  // namespace
}  // namespace kuvo::clitest
