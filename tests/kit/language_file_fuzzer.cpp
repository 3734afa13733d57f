// libFuzzer target: any bytes as Language.ini, parsed from memory and read
// back from a file; both ways must agree and only 1033 or 2052 may come out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/kit/language_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuvo::ui;
  const std::optional<uint32_t> parsed = ParseLanguageFile(data, size);
  if (parsed && *parsed != kLanguageIdEnglish && *parsed != kLanguageIdChinese) std::abort();
  static const std::string path = "/tmp/kuvo-language-fuzz-" + std::to_string(::getpid());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    const std::optional<uint32_t> read = ReadLanguageFile(path);
    if (read != parsed) std::abort();
    ::unlink(path.c_str());
  }
  return 0;
}
