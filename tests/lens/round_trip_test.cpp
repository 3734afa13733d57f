// Scene -> fisheye picture -> lens tables -> scene: a picture rendered from
// the procedural scene, sampled back through the tables the player builds,
// must show at every table vertex inside the lens circles what the scene
// shows in that vertex's direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "calibration/lens_geometry.h"
#include "calibration/lens_tables.h"
#include "tests/lens/lens_test_cameras.h"
#include "tools/scene/fisheye_render.h"

namespace kuvo {
namespace {

using scene::Vec3;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr int kSceneWidth = 2048;

// Gentle seam segments: each source line a few pixels beside its target.
void AddGentleSeam(DoubleFisheyeCameraPara* p) {
  p->lPointNum = 6;
  for (int i = 0; i < 6; ++i) {
    p->mstPf1[i] = {320.0f * i + 160, 300, 320.0f * i + 160, 660};
    p->mstPf2[i] = {320.0f * i + 166, 664, 320.0f * i + 163, 300};
  }
}

Vec3 Normalized(Vec3 v) {
  const double n = std::sqrt(v.front * v.front + v.right * v.right + v.up * v.up);
  return {v.front / n, v.right / n, v.up / n};
}

double Angle(Vec3 a, Vec3 b) {
  a = Normalized(a);
  b = Normalized(b);
  return std::acos(std::clamp(a.front * b.front + a.right * b.right + a.up * b.up, -1.0, 1.0));
}

// True when every channel of rgb lies within the range of the scene pixels
// within three pixels of direction d (the window widens in longitude
// towards the poles, where a pixel covers less angle).
bool WithinSceneNeighbourhood(const fixtures::RgbImage& img, scene::Direction d, const double rgb[3]) {
  const int W = img.width, H = img.height;
  const int cx = int(std::floor((d.lon + kPi) / (2 * kPi) * W));
  const int cy = int(std::floor((kPi / 2 - d.lat) / kPi * H));
  const int ry = 3;
  const int rx = std::min(W / 2, int(std::ceil(3 / std::max(std::cos(d.lat), 0.02))));
  double lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (int y = std::max(0, cy - ry); y <= std::min(H - 1, cy + ry); ++y) {
    for (int x = cx - rx; x <= cx + rx; ++x) {
      const uint8_t* px = img.At(((x % W) + W) % W, y);
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min<double>(lo[i], px[i]);
        hi[i] = std::max<double>(hi[i], px[i]);
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (rgb[i] < lo[i] - 1 || rgb[i] > hi[i] + 1) return false;
  }
  return true;
}

struct Camera {
  const char* name;
  DoubleFisheyeCameraPara para;
};

TEST(RoundTrip, SceneComesBackThroughTheTables) {
  DoubleFisheyeCameraPara warped = test::DualCamera(300);
  AddGentleSeam(&warped);
  const Camera cameras[] = {{"model 2", test::DualCamera(2)},
                            {"model 1000", test::DualCamera(1000, 1.004f)},
                            {"model 300 with seam warp", warped}};
  const int width = 1920, height = 960;
  const fixtures::RgbImage sceneImage = scene::MakeEquirectScene(kSceneWidth);
  const double scenePixel = 2 * kPi / kSceneWidth;

  for (const Camera& cam : cameras) {
    SCOPED_TRACE(cam.name);
    DualFisheyeGeometry g;
    ASSERT_EQ(g.Init(cam.para, width), 0);
    std::vector<float> uv[2] = {std::vector<float>(kDualTableFloats),
                                std::vector<float>(kDualTableFloats)};
    ASSERT_EQ(BuildDualFisheyeTables(cam.para, width, height, uv[0].data(), uv[1].data()), 0);
    const fixtures::RgbImage picture = scene::RenderDualFisheye(g, sceneImage);

    int checked = 0, colourMisses = 0;
    double worst = 0;
    for (int lens : {kLensA, kLensB}) {
      for (int r = 0; r < kDualTableRows; ++r) {
        const double polar = (lens == kLensA ? r : 39 + r) * 2 * kDeg;
        for (int c = 0; c < kTableColumns - 1; ++c) {
          const float* p = uv[lens].data() + 2 * (r * kTableColumns + c);
          const int x0 = int(p[0]), y0 = int(p[1]);
          if (x0 + 1 >= width || y0 + 1 >= height) continue;
          // Inside the circle: all four neighbours were recorded by the lens.
          Vec3 n[4];
          bool inside = true;
          for (int k = 0; k < 4 && inside; ++k) {
            inside = scene::DualFisheyePixelDirection(g, x0 + k % 2, y0 + k / 2, &n[k]);
          }
          if (!inside || (x0 < width / 2) != (lens == kLensA)) continue;
          const double tx = p[0] - x0, ty = p[1] - y0;
          Vec3 sampled{};
          const double w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
          for (int k = 0; k < 4; ++k) {
            sampled.front += w[k] * n[k].front;
            sampled.right += w[k] * n[k].right;
            sampled.up += w[k] * n[k].up;
          }
          const Vec3 truth = scene::DualGridVector(polar, 2 * c * kDeg);
          const double error = Angle(sampled, truth) / scenePixel;
          worst = std::max(worst, error);
          ASSERT_LT(error, 1.0) << "lens " << lens << " row " << r << " col " << c;

          // The colours: the picture sampled bilinearly at the vertex is a
          // blend of scene pixels near the vertex's direction: each channel
          // lies within the range the scene spans around it (the picture's
          // own pixels span a little over one scene pixel).
          double got[3] = {0, 0, 0};
          for (int k = 0; k < 4; ++k) {
            const uint8_t* px = picture.At(x0 + k % 2, y0 + k / 2);
            for (int i = 0; i < 3; ++i) got[i] += w[k] * px[i];
          }
          if (!WithinSceneNeighbourhood(sceneImage, scene::ToDirection(truth), got)) ++colourMisses;
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 2 * 48 * 180);  // most of both tables lies inside the circles
    EXPECT_EQ(colourMisses, 0);
    RecordProperty(std::string("worst_scene_pixels_") + cam.name, std::to_string(worst));
  }
}

TEST(RoundTrip, SingleFisheyeSceneComesBack) {
  SingleFisheyeCameraPara para{};
  para.stPfCenter = {961.5f, 540.5f, 530.0f};
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1440, 1080}}) {
    const SingleFisheyeCircle circle = SingleFisheyeCircleFor(para, w, h);
    std::vector<float> uv(kSingleTableFloats);
    BuildSingleFisheyeTable(circle, w, h, uv.data());
    const double scenePixel = 2 * kPi / kSceneWidth;
    int checked = 0;
    for (int j = 0; j < kSingleTableRows; ++j) {
      for (int c = 0; c < kTableColumns - 1; ++c) {
        const float* p = uv.data() + 2 * (j * kTableColumns + c);
        const int x0 = int(p[0]), y0 = int(p[1]);
        Vec3 n[4];
        bool inside = x0 + 1 < w && y0 + 1 < h;
        for (int k = 0; k < 4 && inside; ++k) {
          inside = scene::SingleFisheyePixelDirection(circle, x0 + k % 2, y0 + k / 2, &n[k]);
        }
        if (!inside) continue;
        const double tx = p[0] - x0, ty = p[1] - y0;
        const double wt[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
        Vec3 s{};
        for (int k = 0; k < 4; ++k) {
          s.front += wt[k] * n[k].front;
          s.right += wt[k] * n[k].right;
          s.up += wt[k] * n[k].up;
        }
        const Vec3 truth = scene::SingleLensVector(2 * j * kDeg, 4.712389f - 2 * c * kDeg);
        ASSERT_LT(Angle(s, truth) / scenePixel, 1.0) << w << "x" << h << " " << j << "," << c;
        ++checked;
      }
    }
    EXPECT_GT(checked, 45 * 180);
  }
}

}  // namespace
}  // namespace kuvo
