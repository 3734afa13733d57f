#pragma once
// The list file of a merge, in the syntax of ffmpeg's concat demuxer:
//
//   file '/path/one.mp4'
//   file '/path/two.mp4'
//
// Supported: "file" lines whose path is quoted with single quotes or
// escaped with backslashes as that syntax does, an optional
// "ffconcat version 1.0" line, blank lines and "#" comments. A relative
// path is taken relative to the list's folder. Any other directive is
// refused, not skipped: it would change what the merge produces.
#include <string>
#include <vector>

namespace kuvo::convert {

// Parses the text of a list; false with a sentence in `error` on the first
// line it does not accept.
bool ParseConcatList(const std::string& text, const std::string& listFolder, std::vector<std::string>* files,
                     std::string* error);

// Reads and parses a list file (at most 1 MiB).
bool ReadConcatList(const std::string& listPath, std::vector<std::string>* files, std::string* error);

}  // namespace kuvo::convert
