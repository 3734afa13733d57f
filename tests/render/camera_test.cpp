/*
 * Checks the camera models that CViewModes builds for each camera type and viewing mode. The tests
 * drive a model with synthetic zoom, drag and fling requests through ApplyViewInput, call Update
 * (false, or true when the panel is upside down), and then read the model's angles, field of view
 * and speeds. SetUpsideDown changes the models' pitch and flip state, and BuildModels puts every
 * mode back to its starting view. The file ends with checks on the matrices from StepCamera and on
 * ComputeViewport's square viewport.
 */
#include <gtest/gtest.h>

#include <vector>

#include "view/matrix.h"
#include "render/view_modes.h"

namespace kuvo {
namespace {

// The same diagonal goes to CViewModes and to ApplyViewInput, so drag distances turn into degrees
// on a single scale.
constexpr float kDiag = 1000.0f;

// Two constant lens tables, one per lens, with different values; BuildModels gets them for the
// dual-fisheye camera type.
struct DualFile {
  std::vector<float> a = std::vector<float>(kDualTableFloats, 100.0f);
  std::vector<float> b = std::vector<float>(kDualTableFloats, 300.0f);
};

// A 400x200 dual-fisheye file, in the 2:1 shape these tests use for that camera.
CViewModes DualFisheyeModes() {
  CViewModes modes(kDiag);
  DualFile f;
  modes.BuildModels(kCameraDualFisheye, 400, 200, f.a.data(), f.b.data());
  return modes;
}

// Asks for the current field of view plus delta. ApplyViewInput clears bZoom once it has taken the
// request.
void Wheel(CShapeModel& m, int nMode, float delta) {
  ViewRequests r;
  r.bZoom = true;
  r.fZoomFov = m.fFov + delta;
  ApplyViewInput(m, nMode, r, kDiag);
  EXPECT_FALSE(r.bZoom);
}

// Drag so that the view turns by exactly the given degrees.
void Drag(CShapeModel& m, int nMode, float yawDeg, float pitchDeg) {
  ViewRequests r;
  r.bDrag = true;
  // Half the diagonal is 60 degrees, so a 30 degree turn is 30 * 500 / 60 = 250 units of drag.
  r.fDragDx = yawDeg * (kDiag * 0.5f) / 60.0f;
  r.fDragDy = pitchDeg * (kDiag * 0.5f) / 60.0f;
  ApplyViewInput(m, nMode, r, kDiag);
}

// The sphere starts at 136 and steps to 126. Ten more -10 steps would reach 26, but the result
// stops at 70. Adding 100 stops at 136. The tile stays at 90 in both directions.
TEST(Camera, ZoomStepsStopAtTheModeLimits) {
  CViewModes modes = DualFisheyeModes();
  CShapeModel& sphere = *modes.Model(kModeSphere);
  EXPECT_EQ(sphere.fFov, 136.0f);
  Wheel(sphere, kModeSphere, -10);
  EXPECT_EQ(sphere.fFov, 126.0f);
  for (int i = 0; i < 10; ++i) Wheel(sphere, kModeSphere, -10);
  EXPECT_EQ(sphere.fFov, 70.0f);
  Wheel(sphere, kModeSphere, +100);
  EXPECT_EQ(sphere.fFov, 136.0f);
  CShapeModel& tile = *modes.Model(kModeTile);
  Wheel(tile, kModeTile, -10);
  EXPECT_EQ(tile.fFov, 90.0f);
  Wheel(tile, kModeTile, +10);
  EXPECT_EQ(tile.fFov, 90.0f);
}

TEST(Camera, ModesAreTunedPerCameraType) {
  struct Case {
    int camera, width, height, mode;
    float minFov, maxFov, fov, eyeZ;
  };
  const Case cases[] = {
      {1, 1920, 1080, kModeHalfball, 60, 134, 122, -1.3f},
      {1, 1920, 1080, kModeIndome, 60, 70, 65, -1.3f},
      {1, 1920, 1080, kModeLayer, 60, 90, 85, -1.0f},
      {2, 400, 200, kModePlanet, 100, 160, 160, -1.0f},
      {0, 400, 200, kModeSphere, 65, 126, 126, -1.3f},
      {0, 400, 200, kModeTile, 80, 80, 80, -1.3f},
      {0, 400, 200, kModePlanet, 100, 160, 160, -0.88f},
  };
  // One table serves as both lenses, since only the per-type tuning is checked here.
  std::vector<float> table(kDualTableFloats, 50.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera << " mode " << c.mode);
    CViewModes modes(kDiag);
    modes.BuildModels(c.camera, c.width, c.height, table.data(), table.data());
    const CShapeModel& m = *modes.Model(c.mode);
    EXPECT_EQ(m.fMinFov, c.minFov);
    EXPECT_EQ(m.fMaxFov, c.maxFov);
    EXPECT_EQ(m.fFov, c.fov);
    EXPECT_EQ(m.fDefaultFov, c.fov);
    EXPECT_FLOAT_EQ(m.fEyeZ, c.eyeZ);
    EXPECT_GT(m.nIndexCount, 0u);
    EXPECT_EQ(modes.bLensTables, c.camera == 1 || c.camera == 2);
  }
  // A plain file that is not 2:1 builds nothing.
  CViewModes modes(kDiag);
  // Camera 0 at 16:9 with no tables builds no indices and keeps a field of view of 90.
  modes.BuildModels(0, 1920, 1080, nullptr, nullptr);
  EXPECT_EQ(modes.Model(kModeSphere)->nIndexCount, 0u);
  EXPECT_EQ(modes.Model(kModeSphere)->fFov, 90.0f);
}

TEST(Camera, SphereYawJumpsToTheOtherEnd) {
  CViewModes modes = DualFisheyeModes();
  CShapeModel& sphere = *modes.Model(kModeSphere);
  // Yaw starts at 90. A -95 drag would reach -5 but lands on 360, and 360 + 3 lands on 0, not 3. A
  // yaw that passes either end is set to the other end, not wrapped by the overshoot.
  EXPECT_EQ(sphere.fYaw, 90.0f);
  Drag(sphere, kModeSphere, -95, 0);
  sphere.Update(false);
  EXPECT_EQ(sphere.fYaw, 360.0f);
  Drag(sphere, kModeSphere, 3, 0);
  sphere.Update(false);
  EXPECT_EQ(sphere.fYaw, 0.0f);
  // Balls keep sub-degree yaw but drop sub-degree pitch.
  Drag(sphere, kModeSphere, 0.5f, 0.5f);
  sphere.Update(false);
  EXPECT_FLOAT_EQ(sphere.fYaw, 0.5f);
  EXPECT_EQ(sphere.fPitch, 0.0f);
}

TEST(Camera, HalfBallLosesSubDegreeSteps) {
  CViewModes modes(kDiag);
  CShapeModel& half = *modes.Model(kModeHalfball);
  EXPECT_EQ(half.fPitch, 90.0f);
  // Each 0.4 degree drag is dropped on its own frame, so five frames do not add up to two degrees.
  for (int frame = 0; frame < 5; ++frame) {
    Drag(half, kModeHalfball, 0.4f, 0.4f);
    half.Update(false);
    EXPECT_EQ(half.fPitch, 90.0f);
    EXPECT_EQ(half.fYaw, 0.0f);
  }
  // 90 - 272.5 = -182.5, truncated to -182. Then -182 - 200 = -382, and its remainder by 360 keeps
  // the sign: -22.
  Drag(half, kModeHalfball, 0, -272.5f);
  half.Update(false);
  EXPECT_EQ(half.fPitch, -182.0f);  // truncated, remainder keeps the sign
  Drag(half, kModeHalfball, 0, -200);
  half.Update(false);
  EXPECT_EQ(half.fPitch, -22.0f);
}

TEST(Camera, IndomePitchStaysInItsBand) {
  CViewModes modes(kDiag);
  CShapeModel& dome = *modes.Model(kModeIndome);
  // Pitch is held between 5 and 65. Upside down, the band is 115 to 175, starting from 180 and
  // stepping to 175 on the first Update.
  Drag(dome, kModeIndome, 0, 300);
  dome.Update(false);
  EXPECT_EQ(dome.fPitch, 65.0f);
  Drag(dome, kModeIndome, 0, -300);
  dome.Update(false);
  EXPECT_EQ(dome.fPitch, 5.0f);
  modes.SetUpsideDown(true);
  EXPECT_EQ(dome.fPitch, 180.0f);
  dome.Update(true);
  EXPECT_EQ(dome.fPitch, 175.0f);
  Drag(dome, kModeIndome, 0, -300);
  dome.Update(true);
  EXPECT_EQ(dome.fPitch, 115.0f);
  // A fling turns the dome about its axis only.
  ViewRequests r;
  r.bFling = true;
  r.fFlingVx = 2000;
  r.fFlingVy = 2000;
  // A fling of 2000 in each axis gives a yaw speed of 2 and no pitch speed.
  ApplyViewInput(dome, kModeIndome, r, kDiag);
  EXPECT_EQ(dome.fYawSpeed, 2.0f);
  EXPECT_EQ(dome.fPitchSpeed, 0.0f);
}

TEST(Camera, DirectionTwiceRestoresTheSphere) {
  CViewModes modes = DualFisheyeModes();
  CBallModel& sphere = modes.Ball(kModeSphere);
  Drag(sphere, kModeSphere, 0, 30);
  sphere.Update(false);
  EXPECT_EQ(sphere.fPitch, 30.0f);
  // Flipping adds 180 to the sphere's pitch (30 to 210) and moves the planet from -90 to 90.
  // Clearing the flip undoes both.
  modes.SetUpsideDown(true);
  EXPECT_TRUE(sphere.bFlip);
  EXPECT_EQ(sphere.fPitch, 210.0f);
  EXPECT_EQ(modes.Ball(kModePlanet).fPitch, 90.0f);
  modes.SetUpsideDown(false);
  EXPECT_FALSE(sphere.bFlip);
  EXPECT_EQ(sphere.fPitch, 30.0f);
  EXPECT_EQ(modes.Ball(kModePlanet).fPitch, -90.0f);
}

// What the last file left in every mode (a turn, a fling, a zoom, a
// Direction told again) is gone when the next file's meshes are built.
TEST(Camera, NextFileStartsFromEveryModesResetView) {
  CViewModes modes = DualFisheyeModes();
  // Records each mode's resting view after one Update, before it is disturbed.
  for (int mode : {kModeSphere, kModeTile, kModePlanet}) modes.Model(mode)->Update(false);
  float pitch[3], yaw[3], fov[3];
  for (int mode = 0; mode < 3; ++mode) {
    pitch[mode] = modes.Model(mode)->fPitch;
    yaw[mode] = modes.Model(mode)->fYaw;
    fov[mode] = modes.Model(mode)->fFov;
  }
  Drag(modes.Ball(kModeTile), kModeTile, 100, 40);
  ViewRequests r;
  r.bFling = true;
  r.fFlingVx = 3000;
  r.fFlingVy = -2000;
  ApplyViewInput(modes.Ball(kModeTile), kModeTile, r, kDiag);
  Drag(modes.Ball(kModePlanet), kModePlanet, 50, 0);
  Wheel(modes.Ball(kModeSphere), kModeSphere, -20);
  // The stop of a file tells the meshes the panel's direction, unchanged.
  modes.SetUpsideDown(false);
  // The fling is still running after SetUpsideDown(false), so the zeroed speeds checked below come
  // from BuildModels.
  ASSERT_NE(modes.Ball(kModeTile).fPitchSpeed, 0.0f);

  DualFile f;
  modes.BuildModels(kCameraDualFisheye, 400, 200, f.a.data(), f.b.data());
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    CShapeModel& m = *modes.Model(mode);
    m.Update(false);
    EXPECT_EQ(m.fPitch, pitch[mode]);
    EXPECT_EQ(m.fYaw, yaw[mode]);
    EXPECT_EQ(m.fFov, fov[mode]);
    EXPECT_EQ(m.fYawSpeed, 0.0f);
    EXPECT_EQ(m.fPitchSpeed, 0.0f);
  }
}

TEST(Camera, FlingDecaysUntilBelowATenth) {
  CBallModel ball(kDiag);
  // The yaw speed decays by 0.98 to 0.098, and yaw moves by the decayed speed to 90.098. A pitch
  // speed of magnitude 0.0999 is below a tenth and goes straight to zero.
  ball.fYawSpeed = 0.1f;  // exactly 0.1 still decays
  ball.fPitchSpeed = -0.0999f;
  ball.Update(false);
  EXPECT_FLOAT_EQ(ball.fYawSpeed, 0.098f);
  EXPECT_EQ(ball.fPitchSpeed, 0.0f);
  EXPECT_FLOAT_EQ(ball.fYaw, 90.098f);
  ball.Update(false);
  EXPECT_EQ(ball.fYawSpeed, 0.0f);
}

TEST(Camera, ResetRestoresEachClassView) {
  CViewModes modes = DualFisheyeModes();
  ViewRequests r;
  r.bDrag = r.bFling = true;
  r.fDragDx = 5;
  r.fFlingVx = 500;
  CShapeModel& planet = *modes.Model(kModePlanet);
  planet.fFov = 120;
  planet.fYaw = 10;
  planet.fPitch = 40;
  planet.fYawSpeed = 3;
  // RequestReset clears every request flag, sets fZoomFov to the current 120 and stops the spin.
  // One Update then brings the planet to 160, 90 and -90.
  RequestReset(planet, r);
  EXPECT_FALSE(r.bDrag || r.bFling || r.bZoom);
  EXPECT_EQ(r.fZoomFov, 120.0f);
  EXPECT_EQ(planet.fYawSpeed, 0.0f);
  planet.Update(false);
  EXPECT_EQ(planet.fFov, 160.0f);
  EXPECT_EQ(planet.fYaw, 90.0f);
  EXPECT_EQ(planet.fPitch, -90.0f);
  EXPECT_FALSE(planet.bResetPending);

  // The layer walks back one degree per frame.
  CViewModes single(kDiag);
  std::vector<float> table(kDualTableFloats, 10.0f);
  single.BuildModels(kCameraSingleFisheye, 1920, 1080, table.data(), nullptr);
  CShapeModel& layer = *single.Model(kModeLayer);
  layer.fFov = 87.5f;
  // The layer moves one degree per Update, 87.5 to 86.5 to 85.5. The reset stays pending after the
  // first step and is cleared after the second.
  RequestReset(layer, r);
  layer.Update(false);
  EXPECT_EQ(layer.fFov, 86.5f);
  EXPECT_TRUE(layer.bResetPending);
  layer.Update(false);
  EXPECT_EQ(layer.fFov, 85.5f);
  EXPECT_FALSE(layer.bResetPending);
  EXPECT_EQ(layer.GetPitch(), 180.0f);
}

TEST(Camera, ViewStepBuildsLookAtPitchYaw) {
  CViewModes modes = DualFisheyeModes();
  CShapeModel& sphere = *modes.Model(kModeSphere);
  sphere.fYaw = 90;
  sphere.fPitch = 0;
  float view[16], proj[16];
  modes.StepCamera(sphere, kModeSphere, view, proj);
  // Yaw 90 about y takes the front pole (+x) to -z, which the eye at
  // z = -1.3 sees straight ahead after the look-at mirror: (0, 0, -1.3 - 1).
  auto apply = [&](float x, float y, float z, int i) {
    // The matrix is column-major: row i of column j sits at 4j + i.
    return view[i] * x + view[4 + i] * y + view[8 + i] * z + view[12 + i];
  };
  EXPECT_NEAR(apply(1, 0, 0, 0), 0, 1e-6);
  EXPECT_NEAR(apply(1, 0, 0, 2), -0.3, 1e-6);
  EXPECT_NEAR(apply(-1, 0, 0, 2), -2.3, 1e-6);
  float want[16];
  IdentityM(want);
  // The sphere's projection is 136 degrees, square, with depth from 0.5 to 100.
  PerspectiveM(want, 136, 1, 0.5f, 100);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(proj[i], want[i]);
  // The planet view has its own depth range.
  modes.StepCamera(*modes.Model(kModePlanet), kModePlanet, view, proj);
  IdentityM(want);
  PerspectiveM(want, 160, 1, 0.001f, 80000);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(proj[i], want[i]);
}

TEST(Camera, ViewportIsASquareCentredOnTheWindow) {
  // The side is the window's larger dimension, centred: (720 - 1280) / 2 = -280. At 101x100 the
  // offset of -0.5 becomes 0.
  EXPECT_EQ(ComputeViewport(kModeSphere, 1280, 720, false), (Viewport{0, -280, 1280, 1280}));
  EXPECT_EQ(ComputeViewport(kModeLayer, 720, 1280, false), (Viewport{-280, 0, 1280, 1280}));
  EXPECT_EQ(ComputeViewport(kModeHalfball, 101, 100, false), (Viewport{0, 0, 101, 101}));
  // The indome viewport is twice the window's height (1440). It sits at -720 normally and at 0
  // when the flag is true.
  EXPECT_EQ(ComputeViewport(kModeIndome, 1280, 720, false), (Viewport{0, -720, 1280, 1440}));
  EXPECT_EQ(ComputeViewport(kModeIndome, 1280, 720, true), (Viewport{0, 0, 1280, 1440}));
}

}  // namespace
}  // namespace kuvo
