#include "cli/photo_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "export/output_name.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/stitch_jpeg.h"

namespace kuvo::cli {
namespace {

struct Outcome {
  std::string output;
  std::string failure;  // empty: stitched
  // The name held from its choice until the picture is renamed onto it;
  // released on every path (signals included), a leftover of a killed run
  // is swept by the next one.
  OutputNameClaim claim;
};

class ProgressLine {
 public:
  explicit ProgressLine(size_t total) : total_(total), terminal_(::isatty(STDERR_FILENO)) {}
  void Done(const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (!terminal_) return;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(kWidth * done_ / std::max<size_t>(1, total_));
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kWidth, '-');
    const size_t slash = name.rfind('/');
    std::fprintf(stderr, "\r[%s] %zu/%zu %-40.40s", bar.c_str(), done_, total_,
                 name.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    if (done_ == total_) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  }

 private:
  std::mutex mutex_;
  size_t total_;
  size_t done_ = 0;
  bool terminal_;
};

}  // namespace

int StitchPhotoBatch(const std::string& outputDir, const std::vector<std::string>& inputs, int rotation,
                     int qualityMode) {
  struct stat st;
  if (::stat(outputDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "kuvo-cli stitch-photo: output folder '%s' does not exist\n", outputDir.c_str());
    return 1;
  }
  const std::string folder = outputDir.back() == '/' ? outputDir : outputDir + '/';
  std::vector<Outcome> outcomes(inputs.size());
  ProgressLine progress(inputs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < inputs.size(); i = next++) {
      Outcome& o = outcomes[i];
      o.output = exporter::ClaimOutputName(folder, inputs[i], exporter::OutputKind::kPhoto, &o.claim, &o.failure);
      if (!o.output.empty()) {
        std::string why;
        const int32_t rc = StitchJpeg(inputs[i].c_str(), o.output.c_str(), rotation, qualityMode, true, &why);
        if (rc != 0) {
          char code[64];
          std::snprintf(code, sizeof code, "result %d (0x%X): ", rc, static_cast<unsigned>(rc));
          o.failure = code + std::string(DescribeStitchResult(rc)) + (why.empty() ? "" : " (" + why + ")");
        }
        // A failed photo's claim goes; a damaged photo's picture, written
        // over the claim, stays (reported as a failure).
        o.claim.Release();
      }
      progress.Done(inputs[i]);
    }
  };
  // Two photos in flight: while one is decoding the other is being mapped
  // and encoded, and each stitch already spreads its strips over the cores.
  std::thread second(work);
  work();
  second.join();

  size_t failed = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (outcomes[i].failure.empty()) {
      std::printf("%s\n", outcomes[i].output.c_str());
    } else {
      ++failed;
    }
  }
  if (failed == 0) return 0;
  std::fprintf(stderr, "kuvo-cli stitch-photo: %zu of %zu photos failed:\n", failed, inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    if (!outcomes[i].failure.empty())
      std::fprintf(stderr, "  %s: %s\n", inputs[i].c_str(), outcomes[i].failure.c_str());
  return 1;
}

}  // namespace kuvo::cli
