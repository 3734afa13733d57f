#include "app/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/folders.h"
#include "platform/safe_output.h"
#include "platform/text.h"

namespace kuvo::app {

namespace {

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

std::string SettingsFilePath() {
  const std::string dir = UserConfigFolder();
  return dir.empty() ? std::string() : dir + kSettingsFileName;
}

namespace {

// One line on the standard output says why a settings file is passed over;
// the caller then goes on as if there were none.
bool Ignore(const std::string& path, const char* why) {
  std::printf("settings file %s ignored: %s\n", path.c_str(), why);
  return false;
}

bool IsValidUtf16(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadSettingsFile(const std::string& settings_path, std::u16string* folder) {
  folder->clear();
  if (settings_path.empty()) return false;
  Fd fd(open(settings_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) {
    if (errno == ENOENT) return false;
    return Ignore(settings_path, errno == ELOOP ? "it is a link" : std::strerror(errno));
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return Ignore(settings_path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Ignore(settings_path, "not a regular file");
  if (st.st_size > static_cast<off_t>(kMaxSettingsFileBytes)) return Ignore(settings_path, "too large");
  if (st.st_size % 2 != 0) return Ignore(settings_path, "not UTF-16 (odd length)");

  // At most 255 code units; a longer file is cut there.
  unsigned char bytes[kMaxStoredPathChars * 2];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = read(fd.get(), bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  for (size_t i = 0; i + 1 < got; i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;  // the stored string ends at a zero unit
    folder->push_back(unit);
  }
  // A cut may split a surrogate pair: the dangling half goes.
  if (!folder->empty() && folder->back() >= 0xD800 && folder->back() <= 0xDBFF && got == sizeof bytes) {
    folder->pop_back();
  }
  if (!IsValidUtf16(*folder)) {
    folder->clear();
    return Ignore(settings_path, "not UTF-16");
  }
  return true;
}

bool WriteSettingsFile(const std::string& settings_path, const std::u16string& folder) {
  if (settings_path.empty()) return false;
  std::vector<unsigned char> bytes;
  bytes.reserve(folder.size() * 2);
  for (char16_t unit : folder) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  // Written beside the old file and renamed over it: a full disk or a crash
  // keeps the old folder rather than an empty or half file. A link in its
  // place is replaced, never followed.
  OutputOptions options;
  options.mode = 0600;
  return WriteFileSafely(settings_path, bytes.data(), bytes.size(), options) == OutputStatus::kOk;
}

std::u16string WindowsDefaultOutputFolder(const std::u16string& temp_path) {
  const size_t local = temp_path.find(u"Local");
  if (local == std::u16string::npos || local == 0) return {};
  // Keep what stands before the separator that precedes "Local".
  std::u16string kept = temp_path.substr(0, local - 1);
  const std::u16string from = u"AppData";
  const std::u16string to = u"Kuvo Player\\";
  for (size_t pos = kept.find(from); pos != std::u16string::npos; pos = kept.find(from, pos + to.size())) {
    kept.replace(pos, from.size(), to);
  }
  return kept;
}

std::string DefaultOutputFolder() {
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "Kuvo Player/";
}

std::string LoadOutputFolder() {
  std::u16string stored;
  // An empty file means no folder was chosen: the default, never the
  // current directory that an empty path would stand for.
  if (ReadSettingsFile(SettingsFilePath(), &stored) && !stored.empty()) return Utf16ToUtf8(stored);
  std::string folder = DefaultOutputFolder();
  if (!folder.empty()) EnsureDirectory(folder.substr(0, folder.size() - 1));
  return folder;
}

bool SaveOutputFolder(const std::string& folder_utf8) {
  return WriteSettingsFile(SettingsFilePath(), Utf8ToUtf16(folder_utf8));
}

std::string JoinOutputPath(const std::string& folder, const std::string& file_name) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + file_name;
  return folder + "/" + file_name;
}

}  // namespace kuvo::app
