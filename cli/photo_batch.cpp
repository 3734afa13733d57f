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
  // The name held from its choice until the picture is renamed onto it;
  // released on every path (signals included), a leftover of a killed run
  // is swept by the next one.
  OutputNameClaim claim;
};

}  // namespace

int StitchPhotoBatch(const std::string& outputDir, const std::vector<std::string>& inputs, int rotation,
                     int qualityMode) {
  if (!CheckOutputFolder("stitch-photo", outputDir)) return 1;
  const std::string folder = outputDir.back() == '/' ? outputDir : outputDir + '/';
  std::vector<Outcome> outcomes(inputs.size());
  BatchProgress progress(inputs.size());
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
