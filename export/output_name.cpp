#include "export/output_name.h"

#include <sys/stat.h>

#include "app/output_folder.h"

namespace kuvo::exporter {

namespace {
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
}  // namespace

std::string BuildOutputName(const std::string& folder, const std::string& inputName, OutputKind kind) {
  const size_t slash = inputName.find_last_of("/\\");
  std::string base = slash == std::string::npos ? inputName : inputName.substr(slash + 1);
  if (base.empty()) return {};
  // Only the extension is replaced: a name that repeats its extension text
  // elsewhere ("v.v", "mp4 clip.mp4") keeps the rest as it was, and a name
  // without one still gets a numbered name.
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  const char* extension = kind == OutputKind::kPhoto ? ".jpg" : ".mp4";
  constexpr int kMaxNumber = 100000;
  for (int n = 0; n < kMaxNumber; ++n) {
    const std::string candidate = app::JoinOutputPath(folder, base + "_kuvo_" + std::to_string(n) + extension);
    if (!Exists(candidate)) return candidate;
  }
  return {};
}

}  // namespace kuvo::exporter
