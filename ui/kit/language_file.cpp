#include "ui/kit/language_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_descriptor.h"
#include "platform/safe_output.h"

namespace kuvo::ui {

namespace {

void Ignored(const std::string& path, const char* why) {
  std::printf("Language.ini ignored (%s): %s\n", why, path.c_str());
  std::fflush(stdout);
}

}  // namespace

std::optional<uint32_t> ParseLanguageFile(const uint8_t* data, size_t size) {
  if (!data || size != 4) return std::nullopt;
  const uint32_t id = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                      static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  if (id != kLanguageIdEnglish && id != kLanguageIdChinese) return std::nullopt;
  return id;
}

std::optional<uint32_t> ReadLanguageFile(const std::string& path) {
  // O_NONBLOCK: a FIFO planted under the name must not hang the start.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.ok()) {
    if (errno == ENOENT) return std::nullopt;
    Ignored(path, errno == ELOOP ? "a link" : std::strerror(errno));
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Ignored(path, "not a regular file");
    return std::nullopt;
  }
  if (st.st_size != 4) {
    Ignored(path, "not 4 bytes");
    return std::nullopt;
  }
  uint8_t bytes[5];
  ssize_t got = 0;
  do {
    got = ::read(file.get(), bytes, sizeof bytes);
  } while (got < 0 && errno == EINTR);
  const std::optional<uint32_t> id = got == 4 ? ParseLanguageFile(bytes, 4) : std::nullopt;
  if (!id) Ignored(path, "unknown language");
  return id;
}

int WriteLanguageFile(const std::string& path, uint32_t id) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                            static_cast<uint8_t>(id >> 24)};
  // Written beside the old file and renamed over it: a full disk or a
  // crash leaves the old choice, never an empty file. A link in its place
  // is replaced, not followed.
  OutputOptions options;
  options.mode = 0600;
  SafeOutput out;
  if (out.Open(path, options) != OutputStatus::kOk) return out.lastError() ? out.lastError() : EINVAL;
  if (!out.WriteAll(bytes, sizeof bytes)) return out.lastError() ? out.lastError() : EIO;
  if (out.Commit() != OutputStatus::kOk) return out.lastError() ? out.lastError() : EIO;
  return 0;
}

}  // namespace kuvo::ui
