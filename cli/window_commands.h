#pragma once
// Commands that draw through OpenGL live in a second executable,
// kuvo-cli-gl, so the file commands start without loading Qt, GL or FFmpeg.
// kuvo-cli lists these in its usage and hands them over with exec; the
// command files register themselves with the same texts.
namespace kuvo::cli {

struct WindowCommandText {
  const char* name;
  const char* usage;
  const char* summary;
};

inline constexpr WindowCommandText kViewCommand = {
    "view",
    "view FILE --mode sphere|tile|planet|halfball|indome|layer [--yaw DEG] [--pitch DEG] "
    "[--fov DEG] [--size WxH] [--time SECONDS] [--overwrite] -o OUT.jpg",
    "draw one view of a photo or a video's frame (the first, or the one at --time) into a picture"};

inline constexpr WindowCommandText kRecordCommand = {
    "record",
    "record IN OUT.mp4 [--start SECONDS] [--seconds N] [--mode sphere|tile|planet|halfball|indome|layer] "
    "[--yaw DEG] [--pitch DEG] [--fov DEG] [--size WxH] [--overwrite]",
    "record a view of a playing video into an MP4 with its sound"};

inline constexpr WindowCommandText kWindowCommands[] = {kViewCommand, kRecordCommand};

inline constexpr char kWindowExecutable[] = "kuvo-cli-gl";

}  // namespace kuvo::cli
