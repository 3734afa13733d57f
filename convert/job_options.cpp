/*
 * Turns an ffmpeg-style argument vector into JobOptions, refusing anything outside the accepted
 * forms. ParseJobOptions walks the arguments once. Flags set booleans. Options with values are
 * checked by the small parsers here (integers, bit rates, times) or against x264's own profile and
 * preset tables. A non-option is accepted as the output only in last place. After the walk, the
 * combination decides the job kind: concat merge, stream copy or transcode. All work happens in a
 * local copy that reaches the caller only on success.
 */
#include "convert/job_options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

extern "C" {
#include <libavutil/parseutils.h>
#include <x264.h>
}

namespace kuvo::convert {

namespace {

// names is a null-terminated array of C strings, as x264's name tables are.
bool InList(const char* const* names, const std::string& value) {
  for (; *names; ++names) {
    if (value == *names) return true;
  }
  return false;
}

bool ParseInt(const std::string& text, int lo, int hi, int* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Rejects overflow (errno), trailing text and values outside lo..hi: for 1..16, "16" passes
  // while "17" and "4x" do not.
  if (errno || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// "4096k", "10M", "800000": bits per second, as the ffmpeg tool reads them.
bool ParseBitRate(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno || end == text.c_str()) return false;
  double scale = 1;
  // Only 'k', 'K' and 'M' are suffixes: "4096k" gives 4,096,000 and "10M" gives 10,000,000, while
  // "10m" is refused by the end check.
  if (*end == 'k' || *end == 'K') {
    scale = 1e3;
    ++end;
  } else if (*end == 'M') {
    scale = 1e6;
    ++end;
  }
  if (*end) return false;
  const double bits = v * scale;
  // Below 1 kbit/s or above 1 Gbit/s is a typing error, not a setting.
  if (!(bits >= 1000 && bits <= 1e9)) return false;
  *out = static_cast<int64_t>(bits);
  return true;
}

bool ParseTime(const std::string& text, int64_t* us) {
  if (text.empty()) return false;
  int64_t v = 0;
  // The last argument 1 makes av_parse_time read a duration, so "90" and "00:01:30" both give
  // 90,000,000 microseconds; negative durations are refused.
  if (av_parse_time(&v, text.c_str(), 1) < 0 || v < 0) return false;
  *us = v;
  return true;
}

}  // namespace

bool ParseJobOptions(int argc, const char* const* argv, JobOptions* options, std::string* error) {
  JobOptions o;
  std::set<std::string> seen;
  bool haveCodecCopy = false;
  bool haveFormat = false;
  bool haveEncoderOption = false;
  auto fail = [error](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  if (argc < 2 || !argv) return fail("no arguments");

  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) return fail("null argument");
    const std::string arg = argv[i];
    // A lone "-" is shorter than two characters, so it counts as the output name like any argument
    // without a leading dash.
    if (arg.size() < 2 || arg[0] != '-') {
      if (i != argc - 1) return fail("unexpected argument '" + arg + "' before the output");
      o.output = arg;
      continue;
    }
    // Each option may appear once. Values are consumed below with ++i, so they never enter seen
    // and may themselves begin with a dash.
    if (!seen.insert(arg).second) return fail("option " + arg + " given twice");
    if (arg == "-d") {
      o.stitch = true;
      continue;
    }
    if (arg == "-n") {
      o.keepExisting = true;
      continue;
    }
    static const std::set<std::string> kWithValue = {"-ss", "-i", "-t", "-c", "-f", "-b:v", "-r",
                                                      "-profile:v", "-preset", "-refs", "-bf", "-reframe", "-s"};
    if (!kWithValue.count(arg)) return fail("unknown option " + arg);
    if (i + 1 >= argc || !argv[i + 1]) return fail("option " + arg + " needs a value");
    const std::string value = argv[++i];

    if (arg == "-i") {
      if (value.empty()) return fail("empty input path");
      o.input = value;
    } else if (arg == "-ss") {
      int64_t us = 0;
      if (!ParseTime(value, &us)) return fail("bad start time '" + value + "'");
      o.startUs = us;
    } else if (arg == "-t") {
      int64_t us = 0;
      if (!ParseTime(value, &us) || us == 0) return fail("bad length '" + value + "'");
      o.lengthUs = us;
    } else if (arg == "-reframe") {
      if (value.empty()) return fail("empty keyframe path");
      o.reframePath = value;
    } else if (arg == "-s") {
      char tail = 0;
      // %c catches trailing text: "1920x1080" gives 2 conversions, while "1920x1080p" gives 3 and
      // is refused.
      if (std::sscanf(value.c_str(), "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width < 16 || o.height < 16 ||
          o.width > 4096 || o.height > 4096 || o.width % 2 || o.height % 2) {
        return fail("bad size '" + value + "' (WxH, even, 16 to 4096)");
      }
    } else if (arg == "-c") {
      if (value != "copy") return fail("only '-c copy' is supported, not '" + value + "'");
      haveCodecCopy = true;
    } else if (arg == "-f") {
      if (value != "concat") return fail("only '-f concat' is supported, not '" + value + "'");
      if (!o.input.empty()) return fail("-f concat must come before -i");
      haveFormat = true;
    } else {
      // Every remaining option is an encoder setting, and its presence alone bars merges and
      // stream copies below.
      haveEncoderOption = true;
      EncoderSettings& e = o.encoder;
      if (arg == "-b:v") {
        if (!ParseBitRate(value, &e.bitRate)) return fail("bad bit rate '" + value + "'");
      } else if (arg == "-r") {
        AVRational rate{0, 1};
        if (av_parse_video_rate(&rate, value.c_str()) < 0 || rate.num <= 0 || rate.den <= 0 ||
            av_q2d(rate) > 240) {
          return fail("bad frame rate '" + value + "'");
        }
        e.frameRateNum = rate.num;
        e.frameRateDen = rate.den;
      } else if (arg == "-profile:v") {
        if (!InList(x264_profile_names, value)) return fail("unknown profile '" + value + "'");
        e.profile = value;
      } else if (arg == "-preset") {
        if (!InList(x264_preset_names, value)) return fail("unknown preset '" + value + "'");
        e.preset = value;
      } else if (arg == "-refs") {
        if (!ParseInt(value, 1, 16, &e.refs)) return fail("bad reference count '" + value + "'");
      } else if (arg == "-bf") {
        if (!ParseInt(value, 0, 16, &e.bFrames)) return fail("bad B-frame count '" + value + "'");
      }
    }
  }

  if (o.input.empty()) return fail("no input (-i)");
  if (o.output.empty()) return fail("no output file");
  // -reframe and -s need decoded frames, which neither a merge nor a stream copy produces.
  if ((haveFormat || haveCodecCopy) && (!o.reframePath.empty() || o.width)) {
    return fail("-reframe and -s need an encoded video");
  }
  if (haveFormat) {
    if (!haveCodecCopy) return fail("a merge needs -c copy");
    if (o.stitch || o.startUs || o.lengthUs || haveEncoderOption) {
      return fail("a merge takes no stitching, range or encoder options");
    }
    o.kind = JobKind::kConcat;
  } else if (haveCodecCopy) {
    if (haveEncoderOption) return fail("-c copy takes no encoder options");
    o.kind = JobKind::kStreamCopy;
  } else {
    if (o.stitch && !o.reframePath.empty()) return fail("-d and -reframe exclude each other");
    // Each needs the other: a path without a size, or a size without a path, is refused.
    if (o.reframePath.empty() != (o.width == 0)) return fail("-reframe and -s go together");
    o.kind = JobKind::kTranscode;
  }
  *options = o;
  return true;
}

}  // namespace kuvo::convert
