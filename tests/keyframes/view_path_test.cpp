/*
 * Checks ViewAt at chosen times against expected views, and that value and speed stay continuous
 * across interior keys. Also checks that SetKey keeps keys sorted by time and replaces a key lying
 * close in time to the new one.
 */
#include "keyframes/view_path.h"

#include <gtest/gtest.h>

namespace kuvo::keyframes {
namespace {

ViewPath Path(PathMode mode, std::vector<ViewKey> keys) { return ViewPath{mode, std::move(keys)}; }

// One named case: the view a path is expected to give at one time.
struct Expect {
  const char* what;
  ViewPath path;
  double time;
  CameraView view;
};

TEST(ViewPathTest, ViewAtChosenTimes) {
  // Yaw going from 170 to -170 takes the 20-degree turn through 180, not the 340-degree turn back
  // through 0.
  const ViewPath wrap = Path(PathMode::kTile, {{0, 170, 0, 90}, {2, -170, 0, 90}});
  const ViewPath three = Path(PathMode::kTile, {{1, 0, -10, 60}, {3, 40, 20, 90}, {5, 80, -10, 60}});
  const ViewPath linear = Path(PathMode::kPlanet, {{0, 0, -90, 100}, {4, 80, -50, 160, Arrival::kLinear}});
  // The quarter case matches an ease of 3u² − 2u³: at u = 0.25 that is 0.15625, and 0.15625 × 20 =
  // 3.125 degrees past 170. The linear case, a quarter of the way through 4 s, moves each value a
  // quarter of its span: yaw 20, pitch -80, fov 115.
  const Expect cases[] = {
      {"the key itself", three, 3, {40, 20, 90}},
      {"held before the first key", three, 0, {0, -10, 60}},
      {"held after the last key", three, 9, {80, -10, 60}},
      {"shorter turn across +-180", wrap, 1, {180, 0, 90}},
      {"shorter turn a quarter in", wrap, 0.5, {173.125, 0, 90}},
      {"shorter turn near the end", wrap, 1.5, {-173.125, 0, 90}},
      {"linear arrival is straight", linear, 1, {20, -80, 115}},
      // Two smooth end keys: a symmetric ease, half-way at half time.
      {"ease between two keys", Path(PathMode::kTile, {{0, 10, 0, 30}, {2, 30, 40, 90}}), 1, {20, 20, 60}},
      // A swing past the pitch limit is held at the limit.
      {"pitch stays in range", Path(PathMode::kTile, {{0, 0, 0, 90}, {1, 0, 80, 90}, {2, 0, 90, 90}}), 1.5,
       {0, 90, 90}},
  };
  for (const Expect& c : cases) {
    const CameraView v = ViewAt(c.path, c.time);
    EXPECT_NEAR(v.yaw, c.view.yaw, 1e-9) << c.what;
    EXPECT_NEAR(v.pitch, c.view.pitch, 1e-9) << c.what;
    EXPECT_NEAR(v.fov, c.view.fov, 1e-9) << c.what;
  }
}

// Value and speed are continuous at every smooth key, also beside a straight
// segment; a single key is the view everywhere.
TEST(ViewPathTest, SpeedIsContinuousAtSmoothKeys) {
  // Keys 1 to 3 are the interior ones tested below. Key 3 arrives linearly, so its neighbours sit
  // beside a straight segment.
  const ViewPath path = Path(PathMode::kTile, {{0, 0, 0, 90},
                                               {1, 60, 30, 70},
                                               {2.5, -100, -20, 40},
                                               {3, -60, 0, 50, Arrival::kLinear},
                                               {4, 20, 10, 60}});
  constexpr double h = 1e-6;
  for (size_t k = 1; k + 1 < path.keys.size(); ++k) {
    const double t = path.keys[k].time;
    const CameraView before = ViewAt(path, t - h), at = ViewAt(path, t), after = ViewAt(path, t + h);
    // Slopes are taken on each side without the key's own sample: before2 to before on the left,
    // after to after2 on the right, each over h.
    const CameraView before2 = ViewAt(path, t - 2 * h), after2 = ViewAt(path, t + 2 * h);
    auto slopes = [&](double b2, double b, double a, double a2, const char* name) {
      EXPECT_NEAR((b - b2) / h, (a2 - a) / h, 1e-2) << name << " at key " << k;
    };
    slopes(before2.yaw, before.yaw, after.yaw, after2.yaw, "yaw");
    slopes(before2.pitch, before.pitch, after.pitch, after2.pitch, "pitch");
    slopes(before2.fov, before.fov, after.fov, after2.fov, "fov");
    // The key yaw is wrapped because ViewAt returns yaw wrapped into its range.
    EXPECT_NEAR(at.yaw, WrapYaw(path.keys[k].yaw), 1e-9);
  }
  const ViewPath one = Path(PathMode::kPlanet, {{2, 30, -90, 120}});
  for (double t : {0.0, 2.0, 7.0}) EXPECT_NEAR(ViewAt(one, t).yaw, 30, 1e-12);
}

TEST(ViewPathTest, SetKeyKeepsOrderAndReplacesNearKeys) {
  ViewPath path;
  SetKey(&path, {2, 10, 0, 90}, 0.04);
  SetKey(&path, {1, 20, 0, 90}, 0.04);
  EXPECT_EQ(SetKey(&path, {3, 30, 0, 90}, 0.04), 2u);
  // Insertions at 2, 1 and 3 give times 1, 2, 3. Then 2.02 lies within 0.04 of 2, so it replaces
  // index 1 and keeps its own time and yaw.
  EXPECT_EQ(SetKey(&path, {2.02, 40, 0, 90}, 0.04), 1u);  // within a frame of the key at 2
  ASSERT_EQ(path.keys.size(), 3u);
  EXPECT_EQ(path.keys[1].time, 2.02);
  EXPECT_EQ(path.keys[1].yaw, 40);
  EXPECT_EQ(path.keys[0].time, 1);
}

}  // namespace
}  // namespace kuvo::keyframes
