#include "export/output_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/output_folder.h"
#include "platform/safe_output.h"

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
  const char* tag = kind == OutputKind::kFlatVideo ? "_flat_" : "_kuvo_";
  constexpr int kMaxNumber = 100000;
  for (int n = 0; n < kMaxNumber; ++n) {
    const std::string candidate = app::JoinOutputPath(folder, base + tag + std::to_string(n) + extension);
    if (!Exists(candidate)) return candidate;
  }
  return {};
}

std::string ClaimOutputName(const std::string& folder, const std::string& inputName, OutputKind kind,
                            OutputNameClaim* claim, std::string* why) {
  // Claims left by killed runs go first, so that their numbers are free
  // again. Each lost race means another job took that number: the next
  // free one is higher, so this ends.
  RemoveOutputLeftovers(folder.empty() ? "." : folder);
  for (;;) {
    const std::string name = BuildOutputName(folder, inputName, kind);
    if (name.empty()) {
      *why = "no free output name in " + folder;
      return {};
    }
    if (claim->Claim(name)) return name;
    if (errno != EEXIST) {
      *why = "cannot create " + name + ": " + std::strerror(errno);
      return {};
    }
  }
}

}  // namespace kuvo::exporter
