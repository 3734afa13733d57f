#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kuvo {

namespace {
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}
}  // namespace

std::string ExecutableFolder() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  std::string path(buf.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::vector<std::string> ProgramPartFolders() {
  const std::string own = ExecutableFolder();
  return {own, own + "../lib/kuvo-player/"};
}

std::string FindProgramPart(const std::string& name) {
  for (const std::string& folder : ProgramPartFolders()) {
    const std::string path = folder + name;
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return {};
}

bool IsPrivateDirectory(const std::string& path) {
  // "maps/" names what a link called "maps" points to: the check is made
  // on the name itself.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool EnsureDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st {};
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserTempFolder(std::string* why) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string dir = WithSlash(runtime);
    if (IsPrivateDirectory(dir)) return dir;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = WithSlash(tmp && *tmp ? tmp : "/tmp");
  std::string dir = base + "kuvo-" + std::to_string(geteuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    if (why) *why = "cannot create the temporary folder " + dir + ": " + std::strerror(errno);
    return {};
  }
  // Whoever made it, it only counts when it is a real directory of ours that
  // nobody else can write into; otherwise a planted folder or link could
  // redirect the settings file.
  if (!IsPrivateDirectory(dir)) {
    if (why) {
      *why = "the temporary folder " + dir +
             " is not a private folder of this user (someone else made it, or it is a link); remove it, or "
             "set XDG_RUNTIME_DIR or TMPDIR to a folder of your own";
    }
    return {};
  }
  return dir + "/";
}

namespace {
// "$XDG_<kind>_HOME/kuvo-player/" or "$HOME/<fallback>/kuvo-player/": the
// parent is created if missing (as the XDG rules allow), the program's own
// folder privately, and only a private directory of ours is returned.
std::string PrivateXdgFolder(const char* variable, const char* home_relative) {
  std::string base;
  // The XDG rules say a relative value is invalid and must be ignored.
  if (const char* value = std::getenv(variable); value && value[0] == '/') {
    base = WithSlash(value);
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    base = home + home_relative;
    // ".local/share/": the levels between $HOME and the base may be missing too.
    for (size_t slash = base.find('/', home.size()); slash + 1 < base.size(); slash = base.find('/', slash + 1)) {
      mkdir(base.substr(0, slash).c_str(), 0700);
    }
  }
  if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
  const std::string dir = base + "kuvo-player";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!IsPrivateDirectory(dir)) return {};
  return dir + "/";
}
}  // namespace

std::string UserConfigFolder() { return PrivateXdgFolder("XDG_CONFIG_HOME", ".config/"); }

std::string UserCacheFolder() { return PrivateXdgFolder("XDG_CACHE_HOME", ".cache/"); }

std::string UserDataFolder() { return PrivateXdgFolder("XDG_DATA_HOME", ".local/share/"); }

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return WithSlash(home);
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return WithSlash(pw->pw_dir);
  return {};
}

}  // namespace kuvo
