// The video kernel's lattice maps against the per-sample maps evaluated
// exactly at every sample, its vector path against its plain path, and flat
// pictures through seams.
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include <cmath>
#include <cstdlib>
#include <random>

#include "stitch/lattice_maps.h"
#include "stitch/lattice_remap_internal.h"
#include "stitch/stitch_maps.h"
#include "tests/lens/lens_test_cameras.h"
#include "tests/stitch/remap_test_support.h"

namespace kuvo::stitch {
namespace {

Planes Stitched(const LatticeMaps& maps, const Planes& source, LatticeKernel kernel = BestLatticeKernel()) {
  Planes out(maps.width, maps.height);
  for (int row = 0; row < maps.height; row += 16)
    RemapLatticeRowsWith(maps, source.Source(), out.Destination(), row, std::min(row + 16, maps.height), kernel);
  return out;
}

// Smooth, so a small error of position shows as a small error of value.
Planes SmoothSource(int w, int h) {
  Planes source(w, h);
  for (int c = 0; c < 3; ++c) {
    const int pw = c ? source.ChromaWidth() : w, ph = c ? source.ChromaHeight() : h;
    const double period = c ? 9.0 : 17.0;
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x)
        source.p[c][static_cast<size_t>(y) * pw + x] =
            static_cast<uint8_t>(128 + 100 * std::sin(x / period + c) * std::cos(y / (period * 1.3)));
  }
  return source;
}

TEST(LatticeRemapTest, MatchesExactlyEvaluatedMapsAtEveryRotation) {
  const Planes source = SmoothSource(1280, 640);
  for (int model : {2, 700}) {
    DoubleFisheyeCameraPara para = test::DualCamera(model, 1.0f, 200.0f);
    test::AddSeamSegments(&para);  // bends lens B: exact cells
    for (int rotation : {0, 90, 180, 270}) {
      SCOPED_TRACE(testing::Message() << "model " << model << " rotation " << rotation);
      StitchMaps exactMaps;
      ASSERT_EQ(BuildDualFisheyeMaps(para, 1280, 640, rotation, {1, 0}, &exactMaps), 0);
      Planes exact(exactMaps.width, exactMaps.height);
      RemapFrame(exactMaps, source.Source(), exact.Destination(), 2);
      LatticeMaps lattice;
      ASSERT_EQ(BuildDualFisheyeLattice(para, 1280, 640, rotation, &lattice), 0);
      ASSERT_EQ(lattice.width, exactMaps.width);
      ASSERT_EQ(lattice.height, exactMaps.height);
      const Planes out = Stitched(lattice, source);
      for (int c = 0; c < 3; ++c) {
        const size_t n = out.p[c].size() - kRemapReadSlack;
        double sum = 0;
        int worst = 0;
        for (size_t i = 0; i < n; ++i) {
          const int d = std::abs(out.p[c][i] - exact.p[c][i]);
          sum += d;
          worst = std::max(worst, d);
        }
        EXPECT_LT(sum / n, 0.3) << "plane " << c;
        EXPECT_LE(worst, 6) << "plane " << c;
      }
    }
  }
}

TEST(LatticeRemapTest, EveryInstructionSetGivesTheSameOutputAndFlatStaysFlat) {
  Planes noise(960, 480);
  std::mt19937 random(11);
  for (auto& plane : noise.p)
    for (auto& v : plane) v = static_cast<uint8_t>(random());
  Planes flat(960, 480);
  std::fill(flat.p[0].begin(), flat.p[0].end(), 255);
  std::fill(flat.p[1].begin(), flat.p[1].end(), 128);
  std::fill(flat.p[2].begin(), flat.p[2].end(), 77);
  DoubleFisheyeCameraPara para = test::DualCamera(700, 1.0f, 200.0f);
  test::AddSeamSegments(&para);
  for (int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    LatticeMaps maps;
    ASSERT_EQ(BuildDualFisheyeLattice(para, 960, 480, rotation, &maps), 0);
    const Planes plain = Stitched(maps, noise, LatticeKernel::kPlain);
    const Planes vector = Stitched(maps, noise, LatticeKernel::kAvx2);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(vector.p[c], plain.p[c]) << "plane " << c;
    const Planes out = Stitched(maps, flat);
    const uint8_t expected[3] = {255, 128, 77};
    for (int c = 0; c < 3; ++c)
      for (size_t i = 0; i + kRemapReadSlack < out.p[c].size(); ++i) ASSERT_EQ(out.p[c][i], expected[c]) << c << " " << i;
  }
  LatticeMaps none;
  EXPECT_EQ(BuildDualFisheyeLattice(para, 960, 480, 45, &none), 0x8001);
  // Whoever read the record, the builder itself refuses values no camera
  // has (a field of view of 1e30 overflowed the column count).
  for (const float fov : {1e30f, -190.0f, std::numeric_limits<float>::quiet_NaN()}) {
    DoubleFisheyeCameraPara hostile = para;
    hostile.fFov = fov;
    EXPECT_EQ(BuildDualFisheyeLattice(hostile, 960, 480, 0, &none), 1016) << fov;
  }
}

// A lens a hair wider than 204 degrees put one chroma position of a small
// turned frame on a 1/128 boundary, where a multiply-add fused in one build
// and not in the other landed a step apart (found by fuzzing).
TEST(LatticeRemapTest, BuildsAgreeWhereAPositionFallsOnAStepBoundary) {
  DoubleFisheyeCameraPara para = test::FuzzBaseCamera();
  para.fFov = std::bit_cast<float>(0x434C000Au);  // 204 degrees and ten steps of a float
  Planes source(92, 46);
  for (auto& plane : source.p)
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 37 + 11);
  LatticeMaps maps;
  ASSERT_EQ(BuildDualFisheyeLattice(para, 92, 46, 90, &maps), 0);
  const Planes plain = Stitched(maps, source, LatticeKernel::kPlain);
  const Planes vector = Stitched(maps, source, LatticeKernel::kAvx2);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(vector.p[c], plain.p[c]) << "plane " << c;
}

}  // namespace
}  // namespace kuvo::stitch
