// Vertices of the lens tables against values computed independently by
// reference_values.py from the lens formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "calibration/calibration_codes.h"
#include "calibration/lens_curves.h"
#include "calibration/lens_geometry.h"
#include "calibration/lens_tables.h"
#include "tests/lens/lens_test_cameras.h"

namespace kuvo {
namespace {

using test::AddSeamSegments;
using test::DualCamera;

constexpr double kTolerance = 1e-3;  // pixels

struct Vertex {
  int lens, row, column;
  double x, y;
};

struct Tables {
  std::vector<float> a = std::vector<float>(kDualTableFloats);
  std::vector<float> b = std::vector<float>(kDualTableFloats);
  const float* Pair(int lens, int row, int column) const {
    return (lens == kLensA ? a : b).data() + 2 * (row * kTableColumns + column);
  }
};

Tables Build(const DoubleFisheyeCameraPara& para, int width) {
  Tables t;
  EXPECT_EQ(BuildDualFisheyeTables(para, width, width / 2, t.a.data(), t.b.data()), 0);
  return t;
}

void ExpectVertices(const DoubleFisheyeCameraPara& para, int width,
                    std::initializer_list<Vertex> vertices) {
  const Tables t = Build(para, width);
  for (const Vertex& v : vertices) {
    const float* p = t.Pair(v.lens, v.row, v.column);
    EXPECT_NEAR(p[0], v.x, kTolerance) << "lens " << v.lens << " row " << v.row << " col " << v.column;
    EXPECT_NEAR(p[1], v.y, kTolerance) << "lens " << v.lens << " row " << v.row << " col " << v.column;
  }
}

TEST(LensCurves, SampleRowsAsTheLensMakerStatesThem) {
  // First non-zero and last sample (theta -> rho) of each curve, and the
  // sample count: the lookup passes through its samples.
  struct Row {
    LensCurveId id;
    int count;
    double theta1, rho1, thetaLast, rhoLast;
  };
  const Row rows[] = {
      {LensCurveId::kA, 51, 0.038397, 0.038884, 1.919862, 1.438461},
      {LensCurveId::kB, 51, 0.035395, 0.033222, 1.769764, 1.487182},
      {LensCurveId::kC, 220, 0.008727, 0.008565, 1.919862, 1.434141},
      {LensCurveId::kD, 51, 0.038397, 0.034887, 1.919862, 1.380888},
      {LensCurveId::kE, 51, 0.038397, 0.035538, 1.919862, 1.507043},
      {LensCurveId::kS, 51, 0.033161, 0.036743, 1.658063, 1.457619},
  };
  for (const Row& r : rows) {
    const LensCurve& c = GetLensCurve(r.id);
    ASSERT_EQ(c.count, r.count);
    EXPECT_EQ(c.theta[0], 0.0);
    EXPECT_EQ(LensCurveLookup(c, 0), 0.0);
    EXPECT_NEAR(c.theta[1], r.theta1, 1e-6);
    EXPECT_NEAR(LensCurveLookup(c, c.theta[1]), r.rho1, 1e-6);
    EXPECT_NEAR(c.theta[c.count - 1], r.thetaLast, 1e-6);
    EXPECT_NEAR(LensCurveLookup(c, c.theta[c.count - 1]), r.rhoLast, 1e-6);
    EXPECT_EQ(LensCurveLookup(c, -0.1), 0.0);
  }
  // Curve C skips 90 degrees: its samples 179 and 180 are 89.5 and 90.5.
  const LensCurve& c = GetLensCurve(LensCurveId::kC);
  EXPECT_NEAR(c.theta[179] * 180 / M_PI, 89.5, 1e-9);
  EXPECT_NEAR(c.theta[180] * 180 / M_PI, 90.5, 1e-9);
}

TEST(DualFisheyeTables, CurveAAtScaleTwoAndOneAndAHalf) {
  ExpectVertices(DualCamera(2), 3840,
                 {{kLensA, 0, 0, 957.000000, 962.000000},
                  {kLensA, 10, 0, 1191.307923, 962.000000},
                  {kLensA, 25, 33, 1185.221761, 449.405531},
                  {kLensA, 51, 100, 74.237516, 1283.299268},
                  {kLensB, 0, 0, 1939.827299, 959.000000},
                  {kLensB, 20, 45, 2884.000000, 278.965926},
                  {kLensB, 51, 170, 2884.000000, 959.000000}});
  ExpectVertices(DualCamera(2), 2880,
                 {{kLensA, 30, 60, 470.247933, 293.612883},
                  {kLensB, 12, 135, 2163.000000, 1336.797646}});
}

TEST(DualFisheyeTables, EachCurveAndItsRatioOffset) {
  // Model 3: curve C (90 degrees not sampled) and ratio - 0.003.
  ExpectVertices(DualCamera(3, 0.98f), 3840,
                 {{kLensA, 45, 10, 1766.604675, 667.327997},
                  {kLensB, 5, 179, 2007.073275, 989.622956}});
  ExpectVertices(DualCamera(4), 1920,
                 {{kLensA, 40, 140, 546.866138, 871.559277},
                  {kLensB, 30, 90, 1657.857016, 479.000000}});
  ExpectVertices(DualCamera(5), 1920,
                 {{kLensA, 49, 20, 831.469138, 184.404177},
                  {kLensB, 2, 77, 1858.947525, 275.641104}});
  // Any unlisted model: curve E.
  ExpectVertices(DualCamera(9), 1920,
                 {{kLensA, 44, 125, 330.966477, 884.971286},
                  {kLensB, 33, 150, 1346.716910, 644.035153}});
  // Model 302: curve B, ratio unchanged, seam mode 0.
  ExpectVertices(DualCamera(302, 1.01f), 3840,
                 {{kLensA, 20, 150, 1166.190502, 1324.328579},
                  {kLensB, 10, 30, 2478.051769, 255.877039}});
}

TEST(DualFisheyeTables, SeamModes) {
  // 300 and 301: ratio + 0.003 and the near/far parallax correction.
  ExpectVertices(DualCamera(300, 1.01f), 3840,
                 {{kLensA, 20, 150, 1166.804749, 1325.392485},
                  {kLensB, 10, 30, 2499.231440, 241.329631},
                  {kLensB, 26, 100, 3372.815342, 1129.413446},
                  {kLensB, 45, 160, 2788.336785, 1043.092397}});
  ExpectVertices(DualCamera(301), 3840, {{kLensB, 15, 60, 3264.649700, 347.907784}});
  // 1000: fixed offset at distance 1000.
  ExpectVertices(DualCamera(1000), 3840,
                 {{kLensB, 0, 0, 1934.644682, 947.133059},
                  {kLensB, 8, 20, 2248.537247, 415.414217},
                  {kLensB, 40, 95, 3109.382471, 995.880269}});
}

TEST(DualFisheyeTables, SeamWarpWithWrappedAndReorderedSegments) {
  DoubleFisheyeCameraPara para = DualCamera(300);
  AddSeamSegments(&para);
  ExpectVertices(para, 3840,
                 {{kLensB, 0, 0, 2010.465461, 601.194332},
                  {kLensB, 5, 10, 2150.923737, 479.906395},
                  {kLensB, 12, 44, 2886.787020, 195.296660},
                  {kLensB, 25, 89, 3408.632358, 985.601067},
                  {kLensB, 30, 120, 3158.522622, 1292.154286},
                  {kLensB, 40, 170, 2673.739403, 1043.341345},
                  {kLensB, 51, 179, 2884.000000, 959.000000},
                  {kLensA, 12, 44, 965.668516, 713.766193}});  // lens A is never warped
}

TEST(DualFisheyeTables, NoSegmentsMeansNoWarp) {
  DoubleFisheyeCameraPara warped = DualCamera(300);
  AddSeamSegments(&warped);
  warped.lPointNum = 0;  // segments present but not counted
  const Tables plain = Build(DualCamera(300), 3840);
  const Tables t = Build(warped, 3840);
  EXPECT_EQ(t.a, plain.a);
  EXPECT_EQ(t.b, plain.b);
}

TEST(DualFisheyeTables, ColumnRadiusScale) {
  DualFisheyeGeometry g;
  ASSERT_EQ(g.Init(DualCamera(2), 3840), 0);
  float video[181];
  g.VideoColumnScale(video);
  const std::pair<int, double> expectVideo[] = {
      {0, 1.000000000}, {135, 1.013000011}, {150, 1.011700034}, {160, 1.006900072}, {170, 1.002100110}};
  for (auto [c, v] : expectVideo) EXPECT_NEAR(video[c], v, 1e-7) << c;
  EXPECT_EQ(video[180], video[0]);

  // Photo maps of lens model 300: f = 1.0 + 0.003 - 0.005, one per output column.
  ASSERT_EQ(g.Init(DualCamera(300), 3840), 0);
  std::vector<float> photo(3840);
  g.PhotoColumnScale(3840, photo.data());
  const std::pair<int, double> expectPhoto[] = {
      {0, 0.998000026}, {2900, 1.011000037}, {3100, 1.010900021}, {3839, 0.998000026}};
  for (auto [c, v] : expectPhoto) EXPECT_NEAR(photo[c], v, 1e-7) << c;
}

TEST(DualFisheyeTables, RefusesWhatItCannotBuild) {
  std::vector<float> a(kDualTableFloats, -7.0f), b(kDualTableFloats, -7.0f);
  EXPECT_EQ(BuildDualFisheyeTables(DualCamera(2), 1920, 1080, a.data(), b.data()), 1014);
  EXPECT_EQ(BuildDualFisheyeTables(DualCamera(2), 0, 0, a.data(), b.data()), 1014);
  DoubleFisheyeCameraPara tooMany = DualCamera(2);
  tooMany.lPointNum = 51;
  EXPECT_EQ(BuildDualFisheyeTables(tooMany, 1920, 960, a.data(), b.data()), 1009);
  // A failed build leaves the caller's tables alone.
  EXPECT_EQ(a[0], -7.0f);
  EXPECT_EQ(b[kDualTableFloats - 1], -7.0f);
  // Without tables the record is still checked, and nothing is written.
  EXPECT_EQ(BuildDualFisheyeTables(DualCamera(2), 1920, 960, nullptr, nullptr), 0);
}

TEST(DualFisheyeTables, ColumnOneEightyClosesEveryRow) {
  for (int model : {2, 300, 1000}) {
    DoubleFisheyeCameraPara para = DualCamera(model);
    if (model == 300) AddSeamSegments(&para);
    const Tables t = Build(para, 1920);
    for (int lens : {kLensA, kLensB}) {
      for (int r = 0; r < kDualTableRows; ++r) {
        EXPECT_EQ(t.Pair(lens, r, 180)[0], t.Pair(lens, r, 0)[0]) << model << " " << lens << " " << r;
        EXPECT_EQ(t.Pair(lens, r, 180)[1], t.Pair(lens, r, 0)[1]) << model << " " << lens << " " << r;
      }
    }
  }
}

TEST(DualFisheyeTables, VerticesStayInTheirOwnHalf) {
  // Circles that reach past their halves: rows beyond the circle are pulled
  // onto the border of the lens's own half, never into the other one.
  DoubleFisheyeCameraPara para = DualCamera(2);
  para.stPoint1 = {475, 480, 490};
  para.stPoint2 = {475, 480, 490};
  const Tables t = Build(para, 1920);
  for (int i = 0; i < kDualTableFloats; i += 2) {
    EXPECT_GE(t.a[i], 0);
    EXPECT_LE(t.a[i], 959);
    EXPECT_GE(t.b[i], 960);
    EXPECT_LE(t.b[i], 1919);
    EXPECT_GE(t.a[i + 1], 0);
    EXPECT_LE(t.a[i + 1], 959);
  }
  // Row 51 is 102 degrees off lens A's axis: column 90 points left, past x 0.
  EXPECT_EQ(t.Pair(kLensA, 51, 90)[0], 0.0f);
  EXPECT_EQ(t.Pair(kLensA, 51, 0)[0], 959.0f);
  // Lens B row 0 (102 degrees), column 0 points left: clamped to its half's start.
  EXPECT_EQ(t.Pair(kLensB, 0, 0)[0], 960.0f);
  EXPECT_EQ(t.Pair(kLensB, 0, 90)[0], 1919.0f);
  EXPECT_EQ(t.Pair(kLensB, 0, 45)[1], 0.0f);

  // A record whose numbers are not numbers: every vertex at its half's origin.
  para.fFov = std::numeric_limits<float>::quiet_NaN();
  const Tables nan = Build(para, 1920);
  for (int i = 0; i < kDualTableFloats; i += 2) {
    ASSERT_EQ(nan.a[i], 0.0f);
    ASSERT_EQ(nan.b[i], 960.0f);
    ASSERT_EQ(nan.b[i + 1], 0.0f);
  }
}

TEST(DualFisheyeTables, LensRecordBytesRoundTrip) {
  DoubleFisheyeCameraPara para = DualCamera(300, 1.0123f);
  AddSeamSegments(&para);
  uint8_t bytes[kDoubleFisheyeParaSize];
  EncodeDoubleFisheyeCameraPara(para, bytes);
  // Field of view at offset 12, lens model at 16, lPointNum at 48 (little-endian).
  EXPECT_EQ(bytes[16], 300 & 0xFF);
  EXPECT_EQ(bytes[17], 300 >> 8);
  EXPECT_EQ(bytes[48], 8);
  EXPECT_EQ(bytes[12 + 3], 0x43);  // 200.0f = 0x43480000
  DoubleFisheyeCameraPara back;
  ASSERT_TRUE(DecodeDoubleFisheyeCameraPara(bytes, sizeof bytes, &back));
  EXPECT_EQ(std::memcmp(&back, &para, sizeof para), 0);
  EXPECT_FALSE(DecodeDoubleFisheyeCameraPara(bytes, sizeof bytes - 1, &back));
}

}  // namespace
}  // namespace kuvo
