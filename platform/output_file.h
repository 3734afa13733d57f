#pragma once
// Where an output file (a screenshot, a view written by the command line)
// is created: one function, so that every writer refuses the same tricks.
// A link in the file's place is never written through.
#include <cstdio>
#include <memory>
#include <string>

namespace kuvo {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Creates `path` (mode 0644 before the umask), or empties the regular file
// of that name, and opens it for binary writing. Null, with errno set, when
// the name is a link or a folder or the file cannot be created. Callers
// that must not replace a file choose a free name first.
UniqueFile OpenOutputFile(const std::string& path);

}  // namespace kuvo
