// Building both lens tables for a 3840 x 1920 dual-fisheye file, as the
// player does when it opens one: calibration record read and decoded from
// the file, then the tables. The files are rendered from the scene once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/lens_tables.h"
#include "calibration/lens_uv_builders.h"
#include "tools/scene/scene_camera_files.h"

namespace {

using namespace kuvo;

// Both the files and the table builds use this size, so every build asks for tables matching the
// frames on disk.
constexpr int kWidth = 3840, kHeight = 1920;

// Writes a five-frame video and a photo into a fresh temporary directory; ok is true only when
// both writes succeed.
struct BenchFiles {
  std::filesystem::path dir;
  std::string video, photo;
  bool ok = false;

  BenchFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kuvo-bench-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern then names the created directory;
    // on failure dir stays empty and ok false.
    if (!::mkdtemp(pattern.data())) return;
    dir = pattern;
    video = (dir / "dual_3840.mp4").string();
    photo = (dir / "dual_3840.jpg").string();
    fixtures::ClipSettings clip;
    clip.width = kWidth;
    clip.height = kHeight;
    clip.frames = 5;
    std::string error;
    const DoubleFisheyeCameraPara para = scene::ExampleDualCamera(300);
    // The photo is written only if the video was; error carries the message of whichever write
    // failed.
    ok = scene::WriteDualFisheyeVideo(video, para, clip, &error) &&
         scene::WriteDualFisheyePhoto(photo, para, kWidth, &error);
    if (!ok) std::fprintf(stderr, "cannot write the benchmark files: %s\n", error.c_str());
  }
  ~BenchFiles() {
    // Skipped when mkdtemp failed, since nothing was created.
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

const BenchFiles& Files() {
  // Built on the first call and shared by both file benchmarks, so the files are rendered once per
  // run and removed at exit.
  static BenchFiles files;
  return files;
}

void BuildFromFile(benchmark::State& state, CameraFileKind kind) {
  const BenchFiles& f = Files();
  if (!f.ok) {
    state.SkipWithError("no benchmark files");
    return;
  }
  const std::string& path = kind == CameraFileKind::kVideo ? f.video : f.photo;
  std::vector<float> a(kDualTableFloats), b(kDualTableFloats);
  for (auto _ : state) {
    // Every iteration reads and decodes the calibration record from the file again, so file
    // reading is part of the time.
    const int32_t rc = BuildDualFisheyeUV(kind, path.c_str(), kWidth, kHeight, a.data(), b.data());
    if (rc != 0) {
      state.SkipWithError("table build failed");
      return;
    }
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  // File size in MB of 10^6 bytes, set once after the loop.
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void BM_DualTablesFromVideo(benchmark::State& state) { BuildFromFile(state, CameraFileKind::kVideo); }
void BM_DualTablesFromPhoto(benchmark::State& state) { BuildFromFile(state, CameraFileKind::kPhoto); }

// The geometry alone, record already decoded.
void BM_DualTablesFromRecord(benchmark::State& state) {
  DoubleFisheyeCameraPara para = scene::ExampleDualCamera(static_cast<int>(state.range(0)));
  // With warp set, eight entries are filled, x stepping by 240 from 120: for i = 1, mstPf1 is
  // {360, 300, 360, 660}.
  if (state.range(1)) {
    para.lPointNum = 8;
    for (int i = 0; i < 8; ++i) {
      para.mstPf1[i] = {240.0f * i + 120, 300, 240.0f * i + 120, 660};
      para.mstPf2[i] = {240.0f * i + 126, 664, 240.0f * i + 123, 300};
    }
  }
  std::vector<float> a(kDualTableFloats), b(kDualTableFloats);
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildDualFisheyeTables(para, kWidth, kHeight, a.data(), b.data()));
    benchmark::DoNotOptimize(a.data());
  }
}

BENCHMARK(BM_DualTablesFromVideo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DualTablesFromPhoto)->Unit(benchmark::kMicrosecond);
// Three runs: model 2 without warp, then model 300 without and with it.
BENCHMARK(BM_DualTablesFromRecord)
    ->Args({2, 0})
    ->Args({300, 0})
    ->Args({300, 1})
    ->ArgNames({"model", "warp"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
