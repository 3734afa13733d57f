#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/ball_model.h"
#include "render/cap_models.h"
#include "render/layer_model.h"

namespace kuvo {
namespace {

// A table whose pair at (row, column) is (column + offset, row): with a 1 x 1
// source frame the texture coordinates read back the table position.
std::vector<float> IndexTable(int rows, float offset = 0.0f) {
  std::vector<float> t(kDualTableFloats, -1.0f);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kTableColumns; ++c) {
      t[(r * kTableColumns + c) * 2] = static_cast<float>(c % 180) + offset;
      t[(r * kTableColumns + c) * 2 + 1] = static_cast<float>(r);
    }
  }
  return t;
}

struct Pair {
  float u, v;
};
Pair UV(const float* uv, int cols, int ring, int col) {
  return {uv[(ring * cols + col) * 2], uv[(ring * cols + col) * 2 + 1]};
}
const float* Vertex(const CShapeModel& m, int ring, int col) {
  return m.pVertices.get() + (ring * (m.sCols + 1) + col) * 3;
}

TEST(Meshes, IndexListsCoverEveryQuadWithTwoTriangles) {
  CBallModel ball(100);
  CHalfBallModel half(100);
  CLayerModel layer(100);
  EXPECT_EQ(ball.nIndexCount, 0u);
  ball.BuildMesh(nullptr, 0, 2, 1, nullptr);
  half.BuildMesh(nullptr, 0, 2, 1, nullptr);
  auto table = IndexTable(kSingleTableRows);
  layer.BuildMesh(table.data(), kDualTableFloats, 1, 1, nullptr);
  EXPECT_EQ(ball.nIndexCount, 98280u);
  EXPECT_EQ(half.nIndexCount, 51840u);
  EXPECT_EQ(layer.nIndexCount, 42660u);
  // Quad (1, 2) of the half ball: a = 1 * 181 + 2.
  const uint16_t* q = half.pIndices.get() + (1 * 180 + 2) * 6;
  const std::vector<uint16_t> want = {183, 184, 364, 364, 184, 365};
  EXPECT_EQ(std::vector<uint16_t>(q, q + 6), want);
  const uint16_t* last = ball.pIndices.get() + 98280 - 1;
  EXPECT_EQ(*last, 181 * 92 - 1);
}

TEST(Meshes, SphereWithoutTablesIsAnEquirectangularGlobe) {
  CBallModel ball(100);
  ball.BuildMesh(nullptr, 0, 3840, 1920, nullptr);
  const int cols = 181;
  for (int ring : {0, 1, 45, 91}) {
    for (int col : {0, 1, 90, 180}) {
      const Pair p = UV(ball.pUV.get(), cols, ring, col);
      EXPECT_FLOAT_EQ(p.u, col / 180.0f);
      EXPECT_FLOAT_EQ(p.v, ring / 91.0f);
      const float* v = Vertex(ball, ring, col);
      EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.9, 1e-6);
    }
  }
  for (int col = 0; col < cols; ++col) {
    const float* v = Vertex(ball, 0, col);
    EXPECT_FLOAT_EQ(v[1], 0.9f);
    EXPECT_NEAR(v[0], 0, 1e-6);
    EXPECT_NEAR(v[2], 0, 1e-6);
  }
  // The equator's first column faces -z, a quarter turn later +x.
  EXPECT_NEAR(Vertex(ball, 91, 0)[1], -0.9, 1e-6);
  const float* eq0 = Vertex(ball, 91 / 2, 0);
  EXPECT_LT(eq0[2], -0.89f);
  const float* eq45 = Vertex(ball, 91 / 2, 45);
  EXPECT_GT(eq45[0], 0.89f);
}

TEST(Meshes, DualLensSphereTakesBothTablesAcrossTheOverlap) {
  CBallModel ball(100);
  auto a = IndexTable(kDualTableRows);
  auto b = IndexTable(kDualTableRows, 1000.0f);
  ball.BuildMesh(a.data(), kDualTableFloats, 1, 1, b.data());
  const int cols = 181;
  EXPECT_EQ(ball.nIndexCount, 98280u);
  for (int ring = 0; ring <= 51; ++ring) {
    EXPECT_EQ(UV(ball.pUV.get(), cols, ring, 7).v, ring);
    EXPECT_EQ(UV(ball.pUV.get(), cols, ring, 7).u, 7);
  }
  for (int ring = 39; ring <= 90; ++ring) {
    EXPECT_EQ(UV(ball.pUVB.get(), cols, ring, 7).v, ring - 39);
    EXPECT_EQ(UV(ball.pUVB.get(), cols, ring, 7).u, 1007);
  }
  // Ring 0 is the front pole (+x), ring 45 the seam circle, ring 90 the back pole.
  for (int col : {0, 60, 180}) {
    EXPECT_NEAR(Vertex(ball, 0, col)[0], 1, 1e-6);
    EXPECT_NEAR(Vertex(ball, 90, col)[0], -1, 1e-6);
    EXPECT_NEAR(Vertex(ball, 45, col)[0], 0, 1e-6);
  }
  // Column 0 of the seam ring points up (+y), column 45 along +z.
  EXPECT_NEAR(Vertex(ball, 45, 0)[2], 1, 1e-6);
  EXPECT_NEAR(Vertex(ball, 45, 45)[1], 1, 1e-6);
  // Ring 91 repeats ring 90 so the quads that join them are empty.
  for (int col = 0; col < cols; ++col) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Vertex(ball, 91, col)[k], Vertex(ball, 90, col)[k]);
    EXPECT_EQ(UV(ball.pUVB.get(), cols, 91, col).u, UV(ball.pUVB.get(), cols, 90, col).u);
  }
}

TEST(Meshes, TexturePairsAreDividedByTheFrameSize) {
  CBallModel ball(100);
  std::vector<float> a(kDualTableFloats, 960.0f), b(kDualTableFloats, 2880.0f);
  ball.BuildMesh(a.data(), kDualTableFloats, 3840, 1920, b.data());
  EXPECT_FLOAT_EQ(ball.pUV[0], 0.25f);
  EXPECT_FLOAT_EQ(ball.pUV[1], 0.5f);
  EXPECT_FLOAT_EQ(ball.pUVB[(60 * 181) * 2], 0.75f);
}

TEST(Meshes, CapsEndAt96DegreesAndReadOnlyWhatTheTableHolds) {
  CIndomeModel dome(100);
  // Only 10 rows: the rest of the coordinates stay as they were (zero).
  auto table = IndexTable(kSingleTableRows, 1.0f);
  dome.BuildMesh(table.data(), 10 * kTableFloatsPerRow, 1, 1, nullptr);
  const int cols = 181;
  EXPECT_EQ(UV(dome.pUV.get(), cols, 9, 3).u, 4);
  EXPECT_EQ(UV(dome.pUV.get(), cols, 9, 3).v, 9);
  EXPECT_EQ(UV(dome.pUV.get(), cols, 10, 3).u, 0);
  EXPECT_NEAR(Vertex(dome, 0, 17)[1], 1, 1e-6);
  EXPECT_NEAR(Vertex(dome, 48, 0)[1], std::cos(96 * M_PI / 180), 1e-6);
  EXPECT_EQ(dome.nIndexCount, 51840u);
}

// The layer shows table rows 9..48: the lower strip columns 0..90, the upper 90..180.
TEST(Meshes, LayerStripsAndTheirTableWindow) {
  CLayerModel layer(100);
  auto table = IndexTable(kSingleTableRows);
  layer.BuildMesh(table.data(), kDualTableFloats, 1, 1, nullptr);
  EXPECT_EQ(layer.fFov, 80.0f);
  const int cols = 91;
  EXPECT_EQ(UV(layer.pUV.get(), cols, 0, 0).v, 9);
  EXPECT_EQ(UV(layer.pUV.get(), cols, 39, 90).v, 48);
  EXPECT_EQ(UV(layer.pUV.get(), cols, 39, 90).u, 90);
  EXPECT_EQ(UV(layer.pUV.get(), cols, 40, 0).v, 9);
  EXPECT_EQ(UV(layer.pUV.get(), cols, 40, 0).u, 90);
  EXPECT_EQ(UV(layer.pUV.get(), cols, 79, 90).u, 0);  // column 180 repeats column 0
  EXPECT_FLOAT_EQ(Vertex(layer, 0, 0)[0], 0.465f);
  EXPECT_FLOAT_EQ(Vertex(layer, 0, 0)[1], -0.4875f);
  EXPECT_EQ(Vertex(layer, 39, 5)[1], 0.0f);
  EXPECT_EQ(Vertex(layer, 40, 5)[1], 0.0f);
  EXPECT_FLOAT_EQ(Vertex(layer, 79, 90)[1], 0.4875f);
}

TEST(Meshes, LayerTurnsItsTableByWholeColumns) {
  auto table = IndexTable(kSingleTableRows);
  struct Case {
    const char* what;
    float step;
    bool flipped;
    float wantU;  // first vertex of the lower strip
    float wantV;
  };
  const Case cases[] = {
      {"1.9 degrees is one column", 1.9f, false, 1, 9},
      {"-1 turns the other way", -1.0f, false, 179, 9},
      {"181 columns change nothing", 181.0f, false, 0, 9},
      {"0.9 is dropped", 0.9f, false, 0, 9},
      // Flipped: the step is negated and the table turned by 180 degrees, so
      // the first vertex shows row 48 - 9 at the mirrored, shifted column.
      {"flipped", 1.9f, true, 179, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLayerModel layer(100);
    layer.BuildMesh(table.data(), kDualTableFloats, 1, 1, nullptr);
    if (c.flipped) layer.Update(true);
    layer.bUVDirty = false;
    layer.fYaw = c.step;
    layer.Update(c.flipped);
    EXPECT_EQ(layer.fYaw, 0.0f);
    EXPECT_TRUE(layer.bUVDirty);
    EXPECT_EQ(layer.pUV[0], c.wantU);
    EXPECT_EQ(layer.pUV[1], c.wantV);
  }
}

TEST(Meshes, LayerWithoutTableKeepsItsGrid) {
  CLayerModel layer(100);
  auto table = IndexTable(kSingleTableRows);
  layer.BuildMesh(table.data(), kDualTableFloats, 1, 1, nullptr);
  layer.BuildMesh(nullptr, 0, 1, 1, nullptr);
  layer.BuildMesh(table.data(), 100, 1, 1, nullptr);  // too short to show
  EXPECT_EQ(layer.nIndexCount, 42660u);
  EXPECT_EQ(layer.pUV[1], 9.0f);
  layer.fYaw = 3;
  layer.Update(false);
  EXPECT_EQ(layer.pUV[0], 3.0f);
}

}  // namespace
}  // namespace kuvo
