// The two texts of a job that come from outside the library: the merge list
// file and the argument vector. Neither may crash or hang on any input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/concat_list.h"
#include "convert/job_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> files;
  std::string error;
  kuvo::convert::ParseConcatList(text, "/lists", &files, &error);

  // The same bytes as an argument vector, NUL-separated.
  std::vector<std::string> words = {"ffmpeg"};
  size_t start = 0;
  for (size_t i = 0; i <= size && words.size() < 64; ++i) {
    if (i == size || data[i] == 0) {
      words.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  kuvo::convert::JobOptions options;
  kuvo::convert::ParseJobOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
  return 0;
}
