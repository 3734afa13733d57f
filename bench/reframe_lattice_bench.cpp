// The offline view renderer's cost per frame on a 3840 x 1920 dual-fisheye
// frame: building one view's lattice (every frame of a reframed video has
// its own view) and sampling the frame through it, at the output presets.
#include <benchmark/benchmark.h>

#include <vector>

#include "reframe/view_lattice.h"

namespace {

using kuvo::DoubleFisheyeCameraPara;
using kuvo::keyframes::CameraView;
using kuvo::keyframes::PathMode;

constexpr int kWidth = 3840;
constexpr int kHeight = 1920;

DoubleFisheyeCameraPara Camera() {
  DoubleFisheyeCameraPara p{};
  p.fFov = 204;
  p.lLensModel = 300;
  p.stPoint1 = {478.5f, 481.25f, 470.0f};
  p.stPoint2 = {482.25f, 479.5f, 471.0f};
  p.fRatio = 1.0f;
  return p;
}

// The view turns a little every frame, as along a path.
CameraView ViewOf(int64_t frame, PathMode mode) {
  const double yaw = double(frame % 360);
  return mode == PathMode::kTile ? CameraView{yaw, 10, 80} : CameraView{yaw, -90, 150};
}

void BM_Build(benchmark::State& state) {
  const PathMode mode = state.range(2) ? PathMode::kPlanet : PathMode::kTile;
  kuvo::reframe::ViewLattice lattice;
  if (lattice.InitDualFisheye(Camera(), kWidth, kHeight, int(state.range(0)), int(state.range(1)), mode) != 0) {
    state.SkipWithError("init");
    return;
  }
  int64_t frame = 0;
  for (auto _ : state) lattice.Build(ViewOf(frame++, mode));
}

// Sampling alone: a view held from one frame to the next keeps its lattice.
void BM_Render(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  kuvo::reframe::ViewLattice lattice;
  if (lattice.InitDualFisheye(Camera(), kWidth, kHeight, w, h, PathMode::kTile) != 0) {
    state.SkipWithError("init");
    return;
  }
  std::vector<uint8_t> y(size_t(kWidth) * kHeight + 64, 100), c(size_t(kWidth / 2) * (kHeight / 2) + 64, 128);
  std::vector<uint8_t> oy(size_t(w) * h), ou(size_t(w / 2) * (h / 2)), ov(ou.size());
  for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(i * 7 % 251);
  const kuvo::stitch::SourcePicture source{{y.data(), c.data(), c.data()}, {kWidth, kWidth / 2, kWidth / 2}};
  const kuvo::stitch::DestinationPicture destination{{oy.data(), ou.data(), ov.data()}, {w, w / 2, w / 2}};
  lattice.Build(ViewOf(0, PathMode::kTile));
  for (auto _ : state) lattice.Render(source, destination);
}

void BM_BuildAndRender(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  kuvo::reframe::ViewLattice lattice;
  if (lattice.InitDualFisheye(Camera(), kWidth, kHeight, w, h, PathMode::kTile) != 0) {
    state.SkipWithError("init");
    return;
  }
  std::vector<uint8_t> y(size_t(kWidth) * kHeight + 64, 100), c(size_t(kWidth / 2) * (kHeight / 2) + 64, 128);
  std::vector<uint8_t> oy(size_t(w) * h), ou(size_t(w / 2) * (h / 2)), ov(ou.size());
  for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(i * 7 % 251);
  const kuvo::stitch::SourcePicture source{{y.data(), c.data(), c.data()}, {kWidth, kWidth / 2, kWidth / 2}};
  const kuvo::stitch::DestinationPicture destination{{oy.data(), ou.data(), ov.data()}, {w, w / 2, w / 2}};
  int64_t frame = 0;
  for (auto _ : state) {
    lattice.Build(ViewOf(frame++, PathMode::kTile));
    lattice.Render(source, destination);
  }
}

// CPU is the whole process's, helpers included: the figure a shared machine
// does not blur.
BENCHMARK(BM_Build)->Args({1920, 1080, 0})->Args({1080, 1920, 0})->Args({3840, 2160, 0})->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Render)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_BuildAndRender)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
