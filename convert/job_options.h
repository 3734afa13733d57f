#pragma once
// The argument vectors synth_trans accepts, in the ffmpeg tool's syntax:
//
//   video job:  ffmpeg -d -ss START -i IN -t LENGTH [encoder options | -c copy] OUT
//   merge:      ffmpeg -f concat -i LIST -c copy OUT
//   reframe:    ffmpeg -ss START -i IN -t LENGTH -reframe PATH -s WxH [encoder options] OUT
//
// Encoder options: -b:v RATE, -r FPS, -profile:v NAME, -preset NAME,
// -refs N, -bf N. "-d" says the input is a camera file to be stitched;
// without it (and without -c copy) the frames are re-encoded as they are.
// "-reframe" turns every frame into the flat view a keyframe path gives at
// its time (PATH is the path's JSON text), "-s" the flat picture's size.
// "-n", anywhere before the output, keeps an existing output file: the job
// then fails instead of replacing it (as the ffmpeg tool's -n).
// Anything else is refused: a vector the library does not understand must
// fail loudly rather than produce a file the caller did not ask for.
#include <cstdint>
#include <optional>
#include <string>

namespace kuvo::convert {

enum class JobKind { kTranscode, kStreamCopy, kConcat };

struct EncoderSettings {
  int64_t bitRate = 0;      // bits per second; 0 lets the encoder choose
  int frameRateNum = 0;     // output frame rate; 0 keeps the input's
  int frameRateDen = 1;
  std::string profile;      // x264 profile name, empty for the encoder's default
  std::string preset;       // x264 preset name, empty for the default
  int refs = -1;            // reference frames; -1 for the default
  int bFrames = -1;         // B-frames; -1 for the default
};

struct JobOptions {
  JobKind kind = JobKind::kTranscode;
  bool stitch = false;                  // "-d"
  bool keepExisting = false;            // "-n"
  std::optional<int64_t> startUs;       // "-ss", microseconds
  std::optional<int64_t> lengthUs;      // "-t", microseconds
  std::string input;                    // "-i": a media file, or the list of a merge
  std::string output;
  EncoderSettings encoder;
  std::string reframePath;              // "-reframe": a keyframe path's JSON text
  int width = 0, height = 0;            // "-s" (with -reframe only)
};

// Parses argv (argv[0] is the program name and is not looked at). Returns
// true and fills `options`, or false with a sentence in `error`.
bool ParseJobOptions(int argc, const char* const* argv, JobOptions* options, std::string* error);

}  // namespace kuvo::convert
