#pragma once
// Why a file given as input cannot be used, before any reader looks inside:
// missing, a folder, unreadable, not a regular file, empty, or of a kind
// the program does not read. One home for the answer, so the command line
// and the windows name the same reason (and neither calls such a file "not
// captured by a qualified camera").
#include <string>

namespace kuvo {

enum class InputProblem {
  kNone = 0,
  kMissing,     // no such file (or a link to nothing)
  kFolder,      // a folder, not a file
  kUnreadable,  // exists, but we may not read it
  kNotAFile,    // a device, a pipe or a socket
  kEmpty,       // a file of zero bytes
  kOtherKind,   // neither an MP4/MOV video nor a JPEG photo
};

enum class MediaKind { kUnknown, kMp4, kJpeg };

// The kind of a readable file by its first bytes: JPEG (FF D8 FF) or an
// ISO base-media file (a known box type at offset 4), else kUnknown.
MediaKind SniffMediaKind(const char* path);

// Checks that `path` names a regular, readable, non-empty file of a kind the
// program reads. `errnoOut` (optional) gets the system's reason for
// kMissing and kUnreadable.
InputProblem CheckInputFile(const char* path, int* errnoOut = nullptr);

// "no such file", "is a folder", ... in English, for the command line.
const char* DescribeInputProblem(InputProblem problem);

}  // namespace kuvo
