// The settings file reader on any bytes, and the round trip through the
// writer: what was read is written and read back unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/output_folder.h"

namespace {

// The reader refuses links, so the bytes go to a real file in a folder of
// this process (not /proc/self/fd).
const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/kuvo-settings-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = Folder() + "/in.ini", out = Folder() + "/out.ini";
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::u16string folder;
  if (!kuvo::app::ReadSettingsFile(in, &folder)) return 0;
  if (folder.size() > kuvo::app::kMaxStoredPathChars) std::abort();
  if (!kuvo::app::WriteSettingsFile(out, folder)) std::abort();
  std::u16string again;
  if (!kuvo::app::ReadSettingsFile(out, &again) || again != folder) std::abort();
  return 0;
}
