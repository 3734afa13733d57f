/*
 * Turns trim ranges, quality and paths into the argument vectors for the conversion library and
 * into the merger's list text. Every time goes through FormatJobTime, so fractions of a second
 * survive into the vectors. ArgumentPointers then exposes a finished vector as the null-terminated
 * char* array the library takes.
 */
#include "export/job_arguments.h"

#include <algorithm>
#include <cstdio>

#include "ui/kit/time_text.h"

namespace kuvo::exporter {

TimeRange RangeFromPercent(int lowerPercent, int upperPercent, int64_t mediaLengthMs) {
  TimeRange r;
  // Multiplying before dividing keeps the precision, in 64 bits: 25 percent of 9999 ms gives 2499.
  r.startMs = lowerPercent * mediaLengthMs / 100;
  r.lengthMs = (upperPercent - lowerPercent) * mediaLengthMs / 100;
  return r;
}

TimeRange WidenShortRange(TimeRange range) {
  if (range.lengthMs < 1000) {
    // Start 500 and length 400 become start 0 and length 1400.
    range.startMs = std::max<int64_t>(0, range.startMs - 1000);
    range.lengthMs += 1000;
  }
  return range;
}

std::string FormatJobTime(int64_t ms) {
  if (ms < 0) ms = 0;
  std::string text = ui::FormatClock(ms);
  // 2900 ms gives the clock text for 2 s followed by ".900".
  if (ms % 1000 != 0) {
    char fraction[8];
    // %03d pads the fraction, so 5 ms is written ".005"; eight bytes hold the dot, three digits
    // and the terminator.
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms % 1000));
    text += fraction;
  }
  return text;
}

std::vector<std::string> BuildConvertArguments(const std::string& input, const std::string& output,
                                               TimeRange range, Quality quality, bool streamCopy) {
  std::vector<std::string> a = {"ffmpeg", "-d", "-ss", FormatJobTime(range.startMs), "-i", input,
                                "-t", FormatJobTime(range.lengthMs)};
  if (streamCopy) {
    // A stream copy ignores the quality entirely.
    a.insert(a.end(), {"-c", "copy"});
  } else if (quality == Quality::kLow) {
    a.insert(a.end(), {"-b:v", "4096k", "-r", "15", "-profile:v", "main", "-preset", "veryfast", "-refs", "1",
                       "-bf", "0"});
  } else if (quality == Quality::kMedium) {
    a.insert(a.end(), {"-b:v", "10000k", "-profile:v", "main", "-preset", "veryfast", "-refs", "2", "-bf", "1"});
  } else {
    a.insert(a.end(), {"-b:v", "20000k"});
  }
  a.push_back(output);
  return a;
}

std::vector<std::string> BuildReframeArguments(const std::string& input, const std::string& output,
                                               std::optional<int64_t> startMs, std::optional<int64_t> lengthMs,
                                               const std::string& pathJson, int width, int height, Quality quality,
                                               int64_t kbitsPerSecond) {
  std::vector<std::string> a = {"ffmpeg"};
  // The seek is left out when absent or 0.
  if (startMs && *startMs > 0) a.insert(a.end(), {"-ss", FormatJobTime(*startMs)});
  a.insert(a.end(), {"-i", input});
  if (lengthMs) a.insert(a.end(), {"-t", FormatJobTime(*lengthMs)});
  a.insert(a.end(), {"-reframe", pathJson, "-s", std::to_string(width) + "x" + std::to_string(height)});
  // Bits per second per picture sample: a flat picture needs a fraction of
  // a panorama's rate, and keeps the source's frame rate at every quality.
  const int64_t samples = int64_t(width) * height;
  // For 1920x1080 (2073600 samples): low 3110k, medium 6220k, high 12441k, each rounded down.
  const int64_t kbits = kbitsPerSecond > 0 ? kbitsPerSecond
                                           : samples * (quality == Quality::kLow ? 3 : quality == Quality::kMedium ? 6 : 12) / 2000;
  a.insert(a.end(), {"-b:v", std::to_string(kbits) + "k"});
  if (quality == Quality::kLow) {
    a.insert(a.end(), {"-profile:v", "main", "-preset", "veryfast", "-refs", "1", "-bf", "0"});
  } else if (quality == Quality::kMedium) {
    a.insert(a.end(), {"-profile:v", "main", "-preset", "veryfast", "-refs", "2", "-bf", "1"});
  } else {
    a.insert(a.end(), {"-profile:v", "high"});
  }
  a.push_back(output);
  return a;
}

int HighQualityFlag(Quality quality, bool streamCopy) { return !streamCopy && quality == Quality::kHigh ? 1 : 0; }

std::vector<std::string> BuildMergeArguments(const std::string& listPath, const std::string& output) {
  return {"ffmpeg", "-f", "concat", "-i", listPath, "-c", "copy", output};
}

std::string BuildConcatList(const std::vector<std::string>& inputs) {
  std::string text;
  for (const std::string& path : inputs) {
    text += "file '";
    for (char c : path) {
      if (c == '\'') {
        // The path a'b is written as file 'a'\''b'.
        text += "'\\''";  // close the quote, an escaped quote, reopen
      } else {
        text += c;
      }
    }
    text += "'\n";
  }
  return text;
}

// The pointers point into the strings' own storage, so they stay valid only while the vector and
// its strings are left unchanged.
std::vector<char*> ArgumentPointers(std::vector<std::string>& arguments) {
  std::vector<char*> p;
  for (std::string& s : arguments) p.push_back(s.data());
  // The closing null follows the argv convention; the count handed to the library excludes it.
  p.push_back(nullptr);
  return p;
}

}  // namespace kuvo::exporter
