// The single-fisheye table (aspect cases, the remembered circle) and the
// table transforms the renderer applies.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "calibration/lens_tables.h"

namespace kuvo {
namespace {

// Value-initialises the record so that only the circle (centre x, centre y, radius) is set and
// every other field is zero.
SingleFisheyeCameraPara Circle(float x, float y, float r) {
  SingleFisheyeCameraPara p{};
  p.stPfCenter = {x, y, r};
  return p;
}

// One frame size, the circle SingleFisheyeCircleFor must derive for it (centre lx1, ly1 and the
// radius truncated to an int), and three vertices the table must hold.
struct Case {
  int width, height;
  int lx1, ly1, r;
  // Vertices (row, column) -> (x, y) from reference_values.py.
  struct {
    int row, column;
    double x, y;
  } vertices[3];
};

TEST(SingleFisheyeTable, AspectCasesAndVertices) {
  const Case cases[] = {
      {1920, 1080, 960, 540, 520, {{0, 0, 960, 540}, {20, 30, 728.845822, 406.543070}, {48, 100, 1138.928505, 1031.602045}}},
      // 4:3 is shifted 240 source pixels left.
      {1440, 1080, 720, 540, 520, {{0, 0, 720, 540}, {20, 30, 488.845822, 406.543070}, {48, 100, 898.928505, 1031.602045}}},
      // 1:1 is shifted 420 pixels left.
      {1080, 1080, 540, 540, 520, {{0, 0, 540, 540}, {20, 30, 308.845822, 406.543070}, {48, 100, 718.928505, 1031.602045}}},
      // 18:10 is widened on both sides: 12 pixels right.
      {1944, 1080, 972, 540, 520, {{0, 0, 972, 540}, {20, 30, 740.845822, 406.543070}, {48, 100, 1150.928505, 1031.602045}}},
      {3840, 2160, 1920, 1080, 1041, {{0, 0, 1920, 1080}, {20, 30, 1457.691645, 813.086139}, {48, 100, 2277.857009, 2063.204089}}},
      {1280, 960, 640, 480, 463, {{0, 0, 640, 480}, {20, 30, 434.529620, 361.371618}, {48, 100, 799.047560, 916.979595}}},
  };
  // One record serves every frame size. For the three 1080-high frames that are not 16:9, the
  // expected vertices are the 1920x1080 ones moved only in x (-240, -420, +12). So the table moves
  // with the circle's centre, and row 0 column 0 lands on the centre itself.
  const SingleFisheyeCameraPara para = Circle(960.7f, 540.3f, 530.9f);
  for (const Case& c : cases) {
    const SingleFisheyeCircle circle = SingleFisheyeCircleFor(para, c.width, c.height);
    EXPECT_EQ(circle.lx1, c.lx1) << c.width << "x" << c.height;
    EXPECT_EQ(circle.ly1, c.ly1) << c.width << "x" << c.height;
    // lr1 is fractional, so only its integer part is compared.
    EXPECT_EQ(int(circle.lr1), c.r) << c.width << "x" << c.height;
    std::vector<float> uv(kSingleTableFloats);
    BuildSingleFisheyeTable(circle, c.width, c.height, uv.data());
    for (const auto& v : c.vertices) {
      // Each row holds kTableColumns (x, y) pairs back to back, so pair (row, column) starts at
      // float 2 * (row * kTableColumns + column).
      const float* p = uv.data() + 2 * (v.row * kTableColumns + v.column);
      EXPECT_NEAR(p[0], v.x, 1e-3) << c.width << "x" << c.height << " " << v.row << "," << v.column;
      EXPECT_NEAR(p[1], v.y, 1e-3) << c.width << "x" << c.height << " " << v.row << "," << v.column;
    }
    // In every row, column 180 must repeat column 0 exactly, so the grid closes round the circle
    // with no gap.
    for (int r = 0; r < kSingleTableRows; ++r) {
      EXPECT_EQ(uv[2 * (r * kTableColumns + 180)], uv[2 * r * kTableColumns]);
      EXPECT_EQ(uv[2 * (r * kTableColumns + 180) + 1], uv[2 * r * kTableColumns + 1]);
    }
  }
}

// A radius of 700 around (300, 200) reaches past both the left and top edges. Every vertex must
// still land within the 1920x1080 frame.
TEST(SingleFisheyeTable, ClampsIntoTheFrame) {
  // A circle reaching over the top-left corner.
  const SingleFisheyeCircle circle = SingleFisheyeCircleFor(Circle(300, 200, 700), 1920, 1080);
  std::vector<float> uv(kSingleTableFloats);
  BuildSingleFisheyeTable(circle, 1920, 1080, uv.data());
  for (int i = 0; i < kSingleTableFloats; i += 2) {
    EXPECT_GE(uv[i], 0);
    EXPECT_LE(uv[i], 1919);
    EXPECT_GE(uv[i + 1], 0);
    EXPECT_LE(uv[i + 1], 1079);
  }
  EXPECT_EQ(uv[2 * (48 * kTableColumns + 0) + 1], 0.0f);   // column 0 points up
  EXPECT_EQ(uv[2 * (48 * kTableColumns + 45)], 0.0f);      // column 45 points left
}

// NoteSingleFisheyeCircle keeps state between calls: it returns 1 when the circle differs from the
// last one noted and 0 when it matches. The order of these calls is therefore part of the test.
TEST(SingleFisheyeTable, RemembersTheLastCircle) {
  const SingleFisheyeCircle a = SingleFisheyeCircleFor(Circle(961, 541, 531), 1920, 1080);
  const SingleFisheyeCircle b = SingleFisheyeCircleFor(Circle(961, 541, 531), 1440, 1080);
  EXPECT_EQ(NoteSingleFisheyeCircle(a), 1);
  EXPECT_EQ(NoteSingleFisheyeCircle(a), 0);
  EXPECT_EQ(NoteSingleFisheyeCircle(b), 1);
  // Only the truncated radius counts.
  SingleFisheyeCircle b2 = b;
  // Adding 0.2 leaves the integer radius unchanged, which the next line checks, so the note still
  // sees the same circle.
  b2.lr1 += 0.2;
  EXPECT_EQ(int(b2.lr1), int(b.lr1));
  EXPECT_EQ(NoteSingleFisheyeCircle(b2), 0);
}

// A table whose pairs name their own column (x) and row (y); column 180
// repeats column 0.
std::vector<float> Numbered(int columns, int rows) {
  // Row-major pairs: x holds the column number and y the row, and the last column is written as 0
  // to mimic a closed table.
  std::vector<float> t(2 * columns * rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      t[2 * (r * columns + c)] = float(c == columns - 1 ? 0 : c);
      t[2 * (r * columns + c) + 1] = float(r);
    }
  }
  return t;
}

TEST(TableTransforms, RotateColumnsKeepsTheGridClosed) {
  const int columns = kTableColumns, rows = kSingleTableRows;
  const std::vector<float> in = Numbered(columns, rows);
  std::vector<float> out(in.size());
  // The shifts include negatives and values beyond the width. Because % keeps the sign, shift 400
  // gives m 38, so output column 0 shows meridian 38. Shift -7 gives m -7, so column 0 shows 173.
  for (int shift : {0, 1, 7, 90, 179, 180, 181, 400, -1, -7, -90, -179, -180, -181, -400}) {
    RotateColumns(in.data(), out.data(), columns, rows, shift);
    const int m = shift % columns;
    for (int r = 0; r < rows; ++r) {
      const float* row = out.data() + 2 * r * columns;
      // Every output row must still end with a copy of its first pair.
      ASSERT_EQ(row[0], row[2 * (columns - 1)]) << shift;
      for (int k = 0; k < columns - 1; ++k) {
        // Output column k shows input meridian k + m on the 180-column circle.
        const int expected = (((k + m) % 180) + 180) % 180;
        ASSERT_EQ(row[2 * k], float(expected)) << "shift " << shift << " column " << k;
        ASSERT_EQ(row[2 * k + 1], float(r));
      }
    }
  }
}

TEST(TableTransforms, FlipIsAHalfTurn) {
  const int columns = 5, rows = 3;
  std::vector<float> in(2 * columns * rows);
  // With iota, pair p holds the floats 2p and 2p + 1, so each value identifies its source
  // position.
  std::iota(in.begin(), in.end(), 0.0f);
  std::vector<float> out(in.size()), back(in.size());
  FlipTable(in.data(), columns, rows, out.data());
  // Row 0 of the output is input row 2 reversed: pairs 14, 13, ..., 10.
  EXPECT_EQ(out[0], 28.0f);
  EXPECT_EQ(out[1], 29.0f);
  EXPECT_EQ(out[2 * 4], 20.0f);
  // Flipping the flipped table must restore the input exactly, so the flip is its own inverse.
  FlipTable(out.data(), columns, rows, back.data());
  EXPECT_EQ(back, in);
}

}  // namespace
}  // namespace kuvo
