/*
 * Writes the list of input files that a merge hands to the conversion library, and picks the
 * merged file's name. WriteMergeList rejects paths with line breaks and makes each path absolute.
 * It then clears stale lists of dead processes from the per-user temporary folder, creates a fresh
 * private file with mkstemp and writes the text in one write call. MergeOutputPath builds a
 * timestamped name and counts up a suffix until lstat finds no file of that name.
 */
#include "export/merge_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "export/job_arguments.h"
#include "platform/folders.h"

namespace kuvo::exporter {

namespace {

constexpr char kListPrefix[] = "filelist-";

// Lists left by merges killed outright: "filelist-PID-XXXXXX" of ours whose
// process is gone.
void RemoveDeadLists(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(kListPrefix, 0) != 0) continue;
    char* end = nullptr;
    // The PID is read right after the prefix. end must land on the '-' that starts the
    // six-character mkstemp suffix, so strlen(end) is 7.
    const long pid = std::strtol(name.c_str() + sizeof kListPrefix - 1, &end, 10);
    if (pid <= 0 || pid > INT_MAX || *end != '-' || std::strlen(end) != 7 || pid == getpid()) continue;
    // Only ESRCH proves the process is gone. Any other error, such as EPERM for a process under
    // another user, leaves its list in place.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Not following links, and checking for a regular file owned by this user, keep the sweep to
    // this user's own lists.
    if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

std::string WriteMergeList(const std::vector<std::string>& inputs, std::string* why) {
  for (const std::string& in : inputs) {
    if (in.find('\n') != std::string::npos || in.find('\r') != std::string::npos) {
      if (why) *why = "a path with a line break cannot be listed";
      return {};
    }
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
  const std::string folder = UserTempFolder(why);
  if (folder.empty()) return {};
  RemoveDeadLists(folder);
  std::string path = folder + kListPrefix + std::to_string(getpid()) + "-XXXXXX";
  const int fd = mkstemp(path.data());  // mode 0600, a new name
  if (fd < 0) {
    if (why) *why = "cannot create a file in " + folder + ": " + std::strerror(errno);
    return {};
  }
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Saved before close, which can change errno. The message uses it only when the write itself
  // failed.
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    if (why) *why = "writing " + path + " failed: " + std::strerror(written ? errno : writeError);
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
  // The loop stops after the _999 try and returns that name whether or not it exists.
  for (int n = 1; lstat(path.c_str(), &st) == 0 && n < 1000; ++n) {
    path = folder + stamp + "_merge_" + std::to_string(n) + ".mp4";
  }
  return path;
}

}  // namespace kuvo::exporter
