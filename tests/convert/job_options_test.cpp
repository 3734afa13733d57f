/*
 * Tests that ParseJobOptions accepts the argument vectors the exporter builds and refuses
 * malformed ones, and checks the helpers those vectors rest on. Converter and merger vectors go
 * through the local Parse wrapper and must come back as the job, range and encoder settings they
 * were built from. Each refused vector must also leave a non-empty error. Further tests cover
 * decimal-second times, widening of short ranges, millisecond job times and round-tripping concat
 * lists through BuildConcatList and ParseConcatList.
 */
#include "convert/job_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "convert/concat_list.h"
#include "export/job_arguments.h"
#include "ui/kit/time_text.h"

using namespace kuvo::convert;
namespace ex = kuvo::exporter;

namespace {
// Builds a C-style argv of pointers into the strings of args; args is a by-value parameter, so
// those pointers stay valid for the whole ParseJobOptions call.
bool Parse(std::vector<std::string> args, JobOptions* o, std::string* error = nullptr) {
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  return ParseJobOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}
}  // namespace

// The vectors the converter and merger build are the contract: each must
// parse into the job it describes.
TEST(JobOptions, ConverterAndMergerVectorsParse) {
  struct Case {
    ex::Quality quality;
    bool copy;
    JobKind kind;
    int64_t bitRate;
    int fps;
    const char* profile;
    const char* preset;
    int refs, bf;
    // Exact number of strings BuildConvertArguments must emit, so an added or dropped option fails
    // the test even when parsing still succeeds.
    size_t argc;
  };
  const Case cases[] = {
      {ex::Quality::kLow, false, JobKind::kTranscode, 4096000, 15, "main", "veryfast", 1, 0, 21},
      {ex::Quality::kMedium, false, JobKind::kTranscode, 10000000, 0, "main", "veryfast", 2, 1, 19},
      {ex::Quality::kHigh, false, JobKind::kTranscode, 20000000, 0, "", "", -1, -1, 11},
      {ex::Quality::kHigh, true, JobKind::kStreamCopy, 0, 0, "", "", -1, -1, 11},
  };
  for (const Case& c : cases) {
    const auto args =
        ex::BuildConvertArguments("/in/A.MP4", "/out/A_kuvo_0.mp4", {62000, 3723000}, c.quality, c.copy);
    EXPECT_EQ(args.size(), c.argc);
    JobOptions o;
    std::string error;
    ASSERT_TRUE(Parse(args, &o, &error)) << error;
    EXPECT_EQ(o.kind, c.kind);
    // Every converter vector, stream copy included, parses with stitch set; the hand-written
    // vector in SecondsAndFractionsAreTimes parses with it cleared.
    EXPECT_TRUE(o.stitch);
    EXPECT_EQ(o.input, "/in/A.MP4");
    EXPECT_EQ(o.output, "/out/A_kuvo_0.mp4");
    EXPECT_EQ(*o.startUs, 62000000);    // "00:01:02"
    EXPECT_EQ(*o.lengthUs, 3723000000);  // "01:02:03"
    EXPECT_EQ(o.encoder.bitRate, c.bitRate);
    EXPECT_EQ(o.encoder.frameRateNum, c.fps);
    EXPECT_EQ(o.encoder.profile, c.profile);
    EXPECT_EQ(o.encoder.preset, c.preset);
    EXPECT_EQ(o.encoder.refs, c.refs);
    EXPECT_EQ(o.encoder.bFrames, c.bf);
    // The flag passed beside the vector is 1 only for a high-quality transcode, and 0 for high
    // quality with stream copy.
    EXPECT_EQ(ex::HighQualityFlag(c.quality, c.copy), c.quality == ex::Quality::kHigh && !c.copy ? 1 : 0);
  }
  JobOptions o;
  // A merge parses as a concat job whose input is the list file, not a video.
  ASSERT_TRUE(Parse(ex::BuildMergeArguments("/tmp/filelist.txt", "/out/m.mp4"), &o));
  EXPECT_EQ(o.kind, JobKind::kConcat);
  EXPECT_EQ(o.input, "/tmp/filelist.txt");
}

TEST(JobOptions, EverythingElseIsRefused) {
  // Each vector differs from an accepted form in one way; untagged rows give one option a bad
  // value (non-numeric bit rate, zero frame rate, unknown profile or preset, zero refs, negative
  // B-frames, unreadable start) or give a merge a length.
  const std::vector<std::vector<std::string>> bad = {
      {"ffmpeg", "-i", "in.mp4", "-vf", "scale=2:2", "out.mp4"},      // unknown option
      {"ffmpeg", "-i", "in.mp4", "-c", "libx265", "out.mp4"},         // other codec
      {"ffmpeg", "-f", "mp4", "-i", "in.mp4", "-c", "copy", "out.mp4"},  // other format
      {"ffmpeg", "-i", "in.mp4", "-f", "concat", "-c", "copy", "o.mp4"},  // -f after -i
      {"ffmpeg", "-f", "concat", "-i", "l.txt", "o.mp4"},              // merge without copy
      {"ffmpeg", "-f", "concat", "-i", "l.txt", "-t", "5", "-c", "copy", "o.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-c", "copy", "-b:v", "1M", "o.mp4"},  // copy with encoder options
      {"ffmpeg", "-i", "in.mp4", "-b:v", "fast", "o.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-r", "0", "o.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-profile:v", "ultra", "o.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-preset", "warp", "o.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-refs", "0", "o.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-bf", "-1", "o.mp4"},
      {"ffmpeg", "-ss", "soon", "-i", "in.mp4", "o.mp4"},
      {"ffmpeg", "-i", "in.mp4", "-t", "00:00:00", "o.mp4"},          // empty range
      {"ffmpeg", "-i", "in.mp4", "-i", "b.mp4", "o.mp4"},             // twice
      {"ffmpeg", "-i", "in.mp4"},                                     // no output
      {"ffmpeg", "in.mp4", "-i", "x.mp4", "o.mp4"},                   // stray argument
      {"ffmpeg", "-i", "in.mp4", "-t"},                                // missing value
      {"ffmpeg"},
  };
  for (const auto& args : bad) {
    JobOptions o;
    std::string error;
    // The message names a failing vector by its fourth string, or by its last when it has fewer
    // than four, so the one-element vector reports args[0].
    EXPECT_FALSE(Parse(args, &o, &error)) << args[args.size() > 3 ? 3 : args.size() - 1];
    // A refusal must say why; an empty error fails the test even when parsing returned false.
    EXPECT_FALSE(error.empty());
  }
}

TEST(JobOptions, SecondsAndFractionsAreTimes) {
  JobOptions o;
  // Plain decimal seconds are accepted: 1.5 becomes 1500000 us and 0.25 becomes 250000 us.
  ASSERT_TRUE(Parse({"ffmpeg", "-ss", "1.5", "-i", "a.mp4", "-t", "0.25", "-b:v", "800000", "b.mp4"}, &o));
  EXPECT_EQ(*o.startUs, 1500000);
  EXPECT_EQ(*o.lengthUs, 250000);
  EXPECT_EQ(o.encoder.bitRate, 800000);
  EXPECT_FALSE(o.stitch);
}

TEST(ConverterRange, ShortRangesAreWidenedAndTimesKeepTheirMilliseconds) {
  // 0.4 s from 0.2 s starts at 0 and lasts 1.4 s.
  auto r = ex::WidenShortRange({200, 400});
  EXPECT_EQ(r.startMs, 0);
  EXPECT_EQ(r.lengthMs, 1400);
  // As these cases show, a range under 1000 ms gains 1000 ms and its start moves back 1000 ms,
  // clamped at 0: {5000, 999} becomes {4000, 1999}, while a range of exactly 1000 ms stays as it
  // is.
  r = ex::WidenShortRange({5000, 999});
  EXPECT_EQ(r.startMs, 4000);
  EXPECT_EQ(r.lengthMs, 1999);
  r = ex::WidenShortRange({5000, 1000});
  EXPECT_EQ(r.startMs, 5000);
  // Percentages of a 60500 ms video: 10% gives the start 6050, and the 20 points from 10 to 30
  // give the length 12100.
  r = ex::RangeFromPercent(10, 30, 60500);
  EXPECT_EQ(r.startMs, 6050);
  EXPECT_EQ(r.lengthMs, 12100);
  // The clock text drops milliseconds instead of rounding, so 3723999 shows as 01:02:03 and 999
  // shows as 00:00:00.
  EXPECT_EQ(kuvo::ui::FormatClock(3723999), "01:02:03");
  EXPECT_EQ(kuvo::ui::FormatClock(999), "00:00:00");
  // The vector keeps what the clock text drops, and parses back to it.
  const std::pair<int64_t, const char*> times[] = {{0, "00:00:00"}, {1400, "00:00:01.400"},
                                                   {3723000, "01:02:03"}, {3723999, "01:02:03.999"}};
  for (const auto& [ms, text] : times) {
    EXPECT_EQ(ex::FormatJobTime(ms), text);
    JobOptions o;
    // The pair is start and length, so the parsed length is (ms + 1000) * 1000 us; for the 1400 ms
    // row that is 2400000.
    ASSERT_TRUE(Parse(ex::BuildConvertArguments("a.mp4", "b.mp4", {ms, ms + 1000}, ex::Quality::kLow, false), &o));
    EXPECT_EQ(*o.startUs, ms * 1000);
    EXPECT_EQ(*o.lengthUs, (ms + 1000) * 1000);
  }
}

TEST(ConcatList, QuotingEscapesAndRelativePaths) {
  const std::vector<std::string> paths = {"/v/a b.mp4", "/v/it's.mp4", "/v/back\\slash.mp4"};
  std::vector<std::string> parsed;
  std::string error;
  // The paths hold a space, a single quote and a backslash, which the written list must escape and
  // the parser must restore.
  ASSERT_TRUE(ParseConcatList(ex::BuildConcatList(paths), "/lists", &parsed, &error)) << error;
  EXPECT_EQ(parsed, paths);

  // Covers the header line, comment and blank lines, a backslash-escaped space in an unquoted name
  // and a CRLF ending; the relative name is joined to the folder /lists.
  ASSERT_TRUE(ParseConcatList("ffconcat version 1.0\n# comment\n\nfile rel\\ name.mp4\r\n", "/lists", &parsed,
                              &error));
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0], "/lists/rel name.mp4");

  // Refused: an empty list, a list with no file entry, a directive other than file, an unclosed
  // quote, text after the path, file with no path, and a header version other than 1.0.
  for (const char* bad : {"", "# only a comment\n", "file '/a.mp4'\nduration 5\n", "file '/a.mp4\n",
                          "file '/a.mp4' extra\n", "file\n", "ffconcat version 2.0\nfile a\n"}) {
    EXPECT_FALSE(ParseConcatList(bad, "/lists", &parsed, &error)) << bad;
  }
}
