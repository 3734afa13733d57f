#include "cli/photo_batch.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "cli/batch_shared.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/stitch_jpeg.h"

namespace kuvo::cli {
namespace {

struct Outcome {
  std::string output;
  std::string failure;  // empty: stitched
};

}  // namespace

int StitchPhotoBatch(const std::string& outputDir, const std::vector<std::string>& inputs, int rotation,
                     int qualityMode) {
  if (!CheckOutputFolder("stitch-photo", outputDir)) return 1;
  const std::string folder = outputDir.back() == '/' ? outputDir : outputDir + '/';
  std::vector<Outcome> outcomes(inputs.size());
  BatchProgress progress(inputs.size());
  std::atomic<size_t> next{0};
  std::mutex claimMutex;
  auto work = [&] {
    for (size_t i = next++; i < inputs.size(); i = next++) {
      Outcome& o = outcomes[i];
      {
        const std::lock_guard<std::mutex> lock(claimMutex);
        o.output = ClaimOutputName(folder, inputs[i], exporter::OutputKind::kPhoto, &o.failure);
      }
      if (!o.output.empty()) {
        const int32_t rc = StitchJpeg(inputs[i].c_str(), o.output.c_str(), rotation, qualityMode);
        if (rc != 0) {
          char code[64];
          std::snprintf(code, sizeof code, "result %d (0x%X): ", rc, static_cast<unsigned>(rc));
          o.failure = code + std::string(DescribeStitchResult(rc));
          // The claimed, still empty name goes; a damaged photo's picture
          // stays (written, but reported as a failure).
          if (rc != jpeg::kDamaged) ReleaseOutputName(o.output);
        }
      }
      progress.Done(inputs[i]);
    }
  };
  // Two photos in flight: while one is decoding the other is being mapped
  // and encoded, and each stitch already spreads its strips over the cores.
  std::thread second(work);
  work();
  second.join();
  progress.Finish();

  std::vector<BatchFailure> failures;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (outcomes[i].failure.empty()) std::printf("%s\n", outcomes[i].output.c_str());
    else failures.push_back({inputs[i], outcomes[i].failure});
  }
  PrintBatchFailures("stitch-photo", "photo", inputs.size(), failures);
  return failures.empty() ? 0 : 1;
}

}  // namespace kuvo::cli
