#pragma once
// The argument vectors the converter and the merger hand to the conversion
// library (synth_trans), built in one place for the windows and kuvo-cli.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuvo::exporter {

enum class Quality { kLow = 0, kMedium = 1, kHigh = 2 };

struct TimeRange {
  int64_t startMs = 0;
  int64_t lengthMs = 0;
};

// The trim preview's range (percent of the media length) in milliseconds,
// integer arithmetic as the converter does it.
TimeRange RangeFromPercent(int lowerPercent, int upperPercent, int64_t mediaLengthMs);

// A range shorter than one second is widened: it starts up to one second
// earlier (never before 0) and lasts one second longer.
TimeRange WidenShortRange(TimeRange range);

// A time for the argument vector: ui::FormatClock's text, with ".mmm" added
// when the time is not whole seconds. Whole seconds alone would cut up to a
// second off the end of every range (a whole 2.9 s clip would give 2 s).
std::string FormatJobTime(int64_t ms);

// "ffmpeg" "-d" "-ss" START "-i" IN "-t" LENGTH, then "-c" "copy" for a
// stream copy or the quality's encoder options, then OUT.
std::vector<std::string> BuildConvertArguments(const std::string& input, const std::string& output,
                                               TimeRange range, Quality quality, bool streamCopy);
// "ffmpeg" ["-ss" START] "-i" IN ["-t" LENGTH] "-reframe" PATH "-s" WxH,
// the quality's encoder options for that picture size, then OUT: every
// source frame of the range as the flat view the path (JSON text) gives.
// High quality also takes HighQualityFlag's 1. kbitsPerSecond, when above
// 0, replaces the quality's bit rate.
std::vector<std::string> BuildReframeArguments(const std::string& input, const std::string& output,
                                               std::optional<int64_t> startMs, std::optional<int64_t> lengthMs,
                                               const std::string& pathJson, int width, int height, Quality quality,
                                               int64_t kbitsPerSecond = 0);

// highQuality of synth_trans: 1 for High, never with a stream copy.
int HighQualityFlag(Quality quality, bool streamCopy);

// "ffmpeg" "-f" "concat" "-i" LIST "-c" "copy" OUT.
std::vector<std::string> BuildMergeArguments(const std::string& listPath, const std::string& output);

// The merger's list file text: one "file '<path>'" line per input. Single
// quotes inside a path are written in the list syntax's escaped form.
std::string BuildConcatList(const std::vector<std::string>& inputs);

// Pointers for synth_trans into strings that must outlive the call.
std::vector<char*> ArgumentPointers(std::vector<std::string>& arguments);

}  // namespace kuvo::exporter
