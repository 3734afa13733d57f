#include "view/matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace kuvo {
namespace {

using M = std::array<float, 16>;

void ExpectNear(const M& got, const M& want, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

// Column-major: (row i, column j) at 4j + i.
std::array<float, 4> Apply(const M& m, float x, float y, float z, float w = 1.0f) {
  std::array<float, 4> out{};
  for (int i = 0; i < 4; ++i) out[i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i] * w;
  return out;
}

TEST(Matrix, MultiplyComposesInColumnMajorOrder) {
  M translate, scale = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
  IdentityM(translate.data());
  TranslateM(translate.data(), 1, 2, 3);
  ExpectNear(translate, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  M ts, st;
  MultiplyM(ts.data(), translate.data(), scale.data());  // scale first, then move
  ExpectNear(ts, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
  MultiplyM(st.data(), scale.data(), translate.data());  // the move is scaled too
  ExpectNear(st, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1});
}

TEST(Matrix, RotateTurnsAxesCounterClockwise) {
  M m;
  m.fill(7.0f);  // every entry must be overwritten
  RotateM(m.data(), 90, 0, 0, 1);
  auto p = Apply(m, 1, 0, 0);
  EXPECT_NEAR(p[0], 0, 1e-6); EXPECT_NEAR(p[1], 1, 1e-6); EXPECT_NEAR(p[2], 0, 1e-6); EXPECT_EQ(p[3], 1);
  RotateM(m.data(), 90, 1, 0, 0);
  p = Apply(m, 0, 1, 0);
  EXPECT_NEAR(p[1], 0, 1e-6); EXPECT_NEAR(p[2], 1, 1e-6);
  RotateM(m.data(), 90, 0, 1, 0);
  p = Apply(m, 0, 0, 1);
  EXPECT_NEAR(p[0], 1, 1e-6); EXPECT_NEAR(p[2], 0, 1e-6);
  // 120 degrees about the unnormalised diagonal cycles x -> y -> z -> x.
  RotateM(m.data(), 120, 2, 2, 2);
  ExpectNear(m, {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
}

TEST(Matrix, FrustumAndPerspectiveMatchHandValues) {
  M f;
  FrustumM(f.data(), -1, 1, -1, 1, 1, 3);
  const M want = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
  ExpectNear(f, want);
  M p;
  IdentityM(p.data());
  PerspectiveM(p.data(), 90, 1, 1, 3);  // tan(45) = 1: the same frustum
  ExpectNear(p, want);
  // An off-centre, non-square frustum: l=0 r=2 b=1 t=2 n=2 f=4.
  FrustumM(f.data(), 0, 2, 1, 2, 2, 4);
  ExpectNear(f, {2, 0, 0, 0, 0, 4, 0, 0, 1, 3, -3, -1, 0, 0, -8, 0});
  // The near plane maps to depth -1, the far plane to +1.
  IdentityM(p.data());
  PerspectiveM(p.data(), 60, 1, 0.5f, 100);
  auto nearPoint = Apply(p, 0, 0, -0.5f);
  auto farPoint = Apply(p, 0, 0, -100);
  EXPECT_NEAR(nearPoint[2] / nearPoint[3], -1, 1e-5);
  EXPECT_NEAR(farPoint[2] / farPoint[3], 1, 1e-4);
}

TEST(Matrix, FrustumReportsDegenerateArgumentsAndStillWrites) {
  M f;
  f.fill(7.0f);
  testing::internal::CaptureStdout();
  FrustumM(f.data(), -1, 1, -1, 1, 0, 10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FrustumM:near <= 0.0f");
  EXPECT_EQ(f[11], -1.0f);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[14], 0.0f);
  testing::internal::CaptureStdout();
  FrustumM(f.data(), 1, 1, 2, 2, -1, -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "FrustumM:left == rightFrustumM:top == bottomFrustumM:near == farFrustumM:near <= 0.0f"
            "FrustumM:far <= 0.0f");
}

TEST(Matrix, LookAtFromBehindTheOrigin) {
  M v;
  IdentityM(v.data());
  LookAtM(v.data(), 0, 0, -1.3f, 0, 0, 0, 0, 1, 0);
  // Looking along +z with y up: +x lands on the left, the origin 1.3 ahead.
  ExpectNear(v, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -1.3f, 1});
  // It post-multiplies what it is given.
  M t;
  IdentityM(t.data());
  TranslateM(t.data(), 5, 0, 0);
  LookAtM(t.data(), 0, 0, -1.3f, 0, 0, 0, 0, 1, 0);
  ExpectNear(t, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 5, 0, -1.3f, 1});
}

}  // namespace
}  // namespace kuvo
