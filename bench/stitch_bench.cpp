// Kernels of the photo stitcher on a 3840 x 1920 dual-fisheye frame: map
// building, the remap, and the codec's decode and encode of such a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "jpeg/jpeg_codec.h"
#include "stitch/lattice_maps.h"
#include "stitch/lattice_remap_internal.h"
#include "stitch/remap.h"
#include "stitch/strip_workers.h"
#include "stitch/stitch_maps.h"

namespace {

using kuvo::DoubleFisheyeCameraPara;
using namespace kuvo::stitch;

// The frame size used throughout: a dual-fisheye frame twice as wide as it is tall.
constexpr int kWidth = 3840;
constexpr int kHeight = 1920;

DoubleFisheyeCameraPara Camera(bool seams) {
  DoubleFisheyeCameraPara p;
  // Zeroes every field first, so any lens value not set below is 0.
  std::memset(&p, 0, sizeof p);
  p.fFov = 200;
  p.lLensModel = 700;
  p.stPoint1 = {478.5f, 481.25f, 466.0f};
  p.stPoint2 = {482.25f, 479.5f, 468.5f};
  p.fRatio = 1.0f;
  if (seams) {
    p.lPointNum = 8;
    for (int i = 0; i < 8; ++i) {
      // Eight seam point pairs, spaced 240 pixels apart horizontally, each spanning rows 380 to
      // 580.
      p.mstPf1[i] = {240.0f * i + 120, 380, 240.0f * i + 124, 580};
      p.mstPf2[i] = {240.0f * i + 122, 585, 240.0f * i + 126, 385};  // as lens B sees them: ends swapped
    }
  }
  return p;
}

struct Frame {
  std::vector<uint8_t> planes[3];
  int width, height;
  Frame(int w, int h) : width(w), height(h) {
    // Each plane gets kRemapReadSlack extra bytes beyond its pixels. Chroma is half width and half
    // height rounded up: for 3840 x 1920 that is 7,372,800 luma and 1920 * 960 = 1,843,200 bytes
    // per chroma plane, plus the slack.
    planes[0].resize(static_cast<size_t>(w) * h + kRemapReadSlack);
    planes[1].resize(static_cast<size_t>(w / 2) * ((h + 1) / 2) + kRemapReadSlack);
    planes[2].resize(planes[1].size());
    // Fills the planes with varying bytes rather than a constant, so the work does not see uniform
    // input.
    for (size_t i = 0; i < planes[0].size(); ++i) planes[0][i] = static_cast<uint8_t>(i * 7 % 251);
    for (int c = 1; c < 3; ++c)
      for (size_t i = 0; i < planes[c].size(); ++i) planes[c][i] = static_cast<uint8_t>(100 + i % 37);
  }
};

// A source frame and a stitched picture of width x height to remap it into.
struct Pictures {
  // Declared before src and dst, and members initialize in declaration order, so the plane
  // pointers that src and dst take already exist; reordering the members would break this.
  Frame source{kWidth, kHeight};
  Frame out;
  SourcePicture src;
  DestinationPicture dst;
  // The source is always the full frame, while the destination takes the size the maps produce,
  // with chroma strides of half the width rounded up.
  Pictures(int width, int height)
      : out(width, height),
        src{{source.planes[0].data(), source.planes[1].data(), source.planes[2].data()}, {kWidth, kWidth / 2, kWidth / 2}},
        dst{{out.planes[0].data(), out.planes[1].data(), out.planes[2].data()}, {width, (width + 1) / 2, (width + 1) / 2}} {}
};

void BM_BuildDualMaps(benchmark::State& state) {
  const DoubleFisheyeCameraPara para = Camera(state.range(1) != 0);
  // range(0) fills the first MapOptions field, and range(1) chooses whether the seam points are
  // set.
  const MapOptions options{static_cast<int>(state.range(0)), 1};
  for (auto _ : state) {
    StitchMaps maps;
    if (BuildDualFisheyeMaps(para, kWidth, kHeight, 0, options, &maps) != 0) state.SkipWithError("build");
    // Keeps the map building from being optimized away as unused.
    benchmark::DoNotOptimize(maps.luma.entries.get());
  }
}
BENCHMARK(BM_BuildDualMaps)->Args({8, 1})->Args({8, 0})->Args({64, 0})->Args({1000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Remap(benchmark::State& state) {
  StitchMaps maps;
  // range(1) (0 or 90) goes to the builder before timing starts; only RemapFrame, given range(0),
  // is timed.
  BuildDualFisheyeMaps(Camera(true), kWidth, kHeight, static_cast<int>(state.range(1)), {}, &maps);
  Pictures pictures(maps.width, maps.height);
  const SourcePicture& src = pictures.src;
  const DestinationPicture& dst = pictures.dst;
  for (auto _ : state) RemapFrame(maps, src, dst, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Remap)->Args({1, 0})->Args({0, 0})->Args({0, 90})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildLattice(benchmark::State& state) {
  const DoubleFisheyeCameraPara para = Camera(true);
  for (auto _ : state) {
    LatticeMaps maps;
    if (BuildDualFisheyeLattice(para, kWidth, kHeight, 0, &maps) != 0) state.SkipWithError("build");
    benchmark::DoNotOptimize(maps.luma.runs.data());
  }
}
BENCHMARK(BM_BuildLattice)->Unit(benchmark::kMillisecond)->UseRealTime();

// The video kernel on one thread: positions from the lattice as it samples.
void BM_LatticeRemap(benchmark::State& state) {
  LatticeMaps maps;
  BuildDualFisheyeLattice(Camera(true), kWidth, kHeight, static_cast<int>(state.range(0)), &maps);
  Pictures pictures(maps.width, maps.height);
  const SourcePicture& src = pictures.src;
  const DestinationPicture& dst = pictures.dst;
  // range(0) is the rotation given to the lattice builder, and range(1) picks the kernel.
  const auto kernel = static_cast<LatticeKernel>(state.range(1));
  for (auto _ : state) RemapLatticeRowsWith(maps, src, dst, 0, maps.height, kernel);
}
// The same on every core, in strips of 32 rows as the converter does.
void BM_LatticeRemapAllCores(benchmark::State& state) {
  LatticeMaps maps;
  BuildDualFisheyeLattice(Camera(true), kWidth, kHeight, 0, &maps);
  Pictures pictures(maps.width, maps.height);
  const SourcePicture& src = pictures.src;
  const DestinationPicture& dst = pictures.dst;
  StripWorkers workers;
  // Strip i covers rows 32i up to 32(i+1), clipped to the height. For 1920 rows that makes (1920 +
  // 31) / 32 = 60 strips.
  auto strip = [&](int i) { RemapLatticeRows(maps, src, dst, i * 32, std::min(maps.height, (i + 1) * 32)); };
  for (auto _ : state) workers.Run((maps.height + 31) / 32, strip);
}
BENCHMARK(BM_LatticeRemapAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rotation, then instruction set: plain, AVX2 (or the best there is).
BENCHMARK(BM_LatticeRemap)
    ->Args({0, 0})->Args({0, 1})->Args({90, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeFrame(benchmark::State& state) {
  const Frame frame(kWidth, kHeight);
  for (auto _ : state) {
    // Opening and closing the sink inside the loop puts their cost into every measured iteration.
    FILE* sink = std::fopen("/dev/null", "wb");
    kuvo::jpeg::FrameDescription d{sink, kWidth, kHeight,
                                  {frame.planes[0].data(), frame.planes[1].data(), frame.planes[2].data()},
                                  {kWidth, kWidth / 2, kWidth / 2}, kuvo::jpeg::MallocAllocator()};
    kuvo::jpeg::Encoder* encoder = nullptr;
    kuvo::jpeg::CreateEncoder(d, &encoder);
    const int32_t quality = 90;
    // The quality setting is passed as a pointer to a 4-byte int32.
    kuvo::jpeg::SetEncoderProperty(encoder, kuvo::jpeg::kEncQuality, &quality, 4);
    // Encodes all rows, 0 up to kHeight, in one call.
    kuvo::jpeg::Encode(encoder, 0, kHeight);
    kuvo::jpeg::EndEncoding(encoder);
    kuvo::jpeg::DestroyEncoder(encoder);
    std::fclose(sink);
  }
}
BENCHMARK(BM_EncodeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Defines main, which runs every benchmark registered above.
BENCHMARK_MAIN();
