#include "export/merge_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "export/job_arguments.h"
#include "platform/folders.h"

namespace kuvo::exporter {

std::string WriteMergeList(const std::vector<std::string>& inputs) {
  for (const std::string& in : inputs) {
    if (in.find('\n') != std::string::npos || in.find('\r') != std::string::npos) return {};
  }
  // The library reads list entries relative to the list's own folder.
  std::vector<std::string> absolute;
  for (const std::string& in : inputs) {
    if (!in.empty() && in[0] == '/') {
      absolute.push_back(in);
    } else {
      char* cwd = getcwd(nullptr, 0);
      absolute.push_back(std::string(cwd ? cwd : ".") + "/" + in);
      std::free(cwd);
    }
  }
  const std::string text = BuildConcatList(absolute);
  const std::string folder = UserTempFolder();
  if (folder.empty()) return {};
  std::string path = folder + "filelist-XXXXXX";
  const int fd = mkstemp(path.data());  // mode 0600, a new name
  if (fd < 0) return {};
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    unlink(path.c_str());
    return {};
  }
  return path;
}

std::string MergeOutputPath(const std::string& folder, const std::tm& t) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  std::string path = folder + stamp + "_merge.mp4";
  struct stat st;
  for (int n = 1; lstat(path.c_str(), &st) == 0 && n < 1000; ++n) {
    path = folder + stamp + "_merge_" + std::to_string(n) + ".mp4";
  }
  return path;
}

}  // namespace kuvo::exporter
