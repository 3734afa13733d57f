#include "reframe/view_lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tools/scene/equirect_scene.h"
#include "tools/scene/fisheye_render.h"

namespace kuvo::reframe {
namespace {

using keyframes::CameraView;
using keyframes::PathMode;

// Planar 4:2:0 picture with room behind each plane for the kernel's reads.
struct Yuv {
  int width = 0, height = 0;
  std::vector<uint8_t> planes[3];
  Yuv(int w, int h) : width(w), height(h) {
    planes[0].assign(size_t(w) * h + stitch::kRemapReadSlack, 0);
    for (int c = 1; c < 3; ++c) planes[c].assign(size_t(w / 2) * (h / 2) + stitch::kRemapReadSlack, 0);
  }
  stitch::SourcePicture Source() const {
    return {{planes[0].data(), planes[1].data(), planes[2].data()}, {width, width / 2, width / 2}};
  }
  stitch::DestinationPicture Destination() {
    return {{planes[0].data(), planes[1].data(), planes[2].data()}, {width, width / 2, width / 2}};
  }
  // R, G, B of sample (x, y), BT.601 full range.
  void Rgb(int x, int y, double rgb[3]) const {
    const double Y = planes[0][size_t(y) * width + x];
    const double u = planes[1][size_t(y / 2) * (width / 2) + x / 2] - 128.0;
    const double v = planes[2][size_t(y / 2) * (width / 2) + x / 2] - 128.0;
    rgb[0] = Y + 1.402 * v;
    rgb[1] = Y - 0.344 * u - 0.714 * v;
    rgb[2] = Y + 1.772 * u;
  }
};

Yuv ToYuv(const fixtures::RgbImage& img) {
  Yuv out(img.width, img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      out.planes[0][size_t(y) * img.width + x] = uint8_t(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
    }
  for (int y = 0; y < img.height / 2; ++y)
    for (int x = 0; x < img.width / 2; ++x) {
      double u = 0, v = 0;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const uint8_t* p = img.At(2 * x + i, 2 * y + j);
          u += -0.1687 * p[0] - 0.3313 * p[1] + 0.5 * p[2];
          v += 0.5 * p[0] - 0.4187 * p[1] - 0.0813 * p[2];
        }
      out.planes[1][size_t(y) * (img.width / 2) + x] = uint8_t(std::clamp(std::lround(u / 4 + 128), 0L, 255L));
      out.planes[2][size_t(y) * (img.width / 2) + x] = uint8_t(std::clamp(std::lround(v / 4 + 128), 0L, 255L));
    }
  return out;
}

DoubleFisheyeCameraPara Camera() {
  DoubleFisheyeCameraPara p{};
  p.fFov = 204;
  p.lLensModel = 300;
  p.stPoint1 = {478.5f, 481.25f, 470.0f};
  p.stPoint2 = {482.25f, 479.5f, 471.0f};
  p.fRatio = 1.0f;
  return p;
}

struct Scene {
  fixtures::RgbImage equirect = scene::MakeEquirectScene(1024);
  Yuv panorama = ToYuv(equirect);
  Yuv dual = Dual();
  Yuv Dual() const {
    DualFisheyeGeometry g;
    g.Init(Camera(), 1920);
    return ToYuv(scene::RenderDualFisheye(g, equirect));
  }
};

const Scene& TheScene() {
  static const Scene s;
  return s;
}

Yuv Render(bool dual, PathMode mode, CameraView view, int w, int h) {
  ViewLattice lattice;
  const Scene& s = TheScene();
  const int r = dual ? lattice.InitDualFisheye(Camera(), 1920, 960, w, h, mode)
                     : lattice.InitPanorama(1024, 512, w, h, mode);
  EXPECT_EQ(r, 0);
  Yuv out(w, h);
  lattice.Build(view);
  lattice.Render((dual ? s.dual : s.panorama).Source(), out.Destination());
  return out;
}

// The centre of the picture against the scene's markers, for both kinds of
// source: the dual-fisheye sphere's yaw runs 90 degrees ahead of the
// panorama's, as the player's two meshes do.
TEST(ViewLatticeTest, MarkersWhereTheViewLooks) {
  const struct {
    bool dual;
    PathMode mode;
    CameraView view;
    int rgb[3];
  } cases[] = {
      {true, PathMode::kTile, {-90, 0, 90}, {220, 30, 30}},   // FRONT
      {true, PathMode::kTile, {0, 0, 60}, {30, 170, 40}},     // RIGHT
      {true, PathMode::kTile, {90, 0, 90}, {20, 200, 210}},   // BACK, across the seam band
      {true, PathMode::kTile, {180, 0, 40}, {200, 40, 200}},  // LEFT
      {false, PathMode::kTile, {0, 0, 90}, {220, 30, 30}},
      {false, PathMode::kTile, {90, 0, 90}, {30, 170, 40}},
      {false, PathMode::kTile, {180, 0, 90}, {20, 200, 210}},  // BACK, across the picture's edge
      {true, PathMode::kTile, {-90, 90, 90}, {240, 220, 20}},  // UP
      {true, PathMode::kTile, {-90, -90, 90}, {250, 130, 0}},  // DOWN
  };
  for (const auto& c : cases) {
    const Yuv out = Render(c.dual, c.mode, c.view, 320, 180);
    double rgb[3];
    out.Rgb(160, 90, rgb);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(rgb[i], c.rgb[i], 30) << (c.dual ? "dual" : "panorama") << " yaw " << c.view.yaw << " pitch "
                                        << c.view.pitch << " channel " << i;
    }
  }
}

// A wide tile on a square picture looks past the sphere in its corners:
// black there, as on screen; the planet reaches every sample.
TEST(ViewLatticeTest, UnseenCornersAreBlack) {
  const Yuv tile = Render(true, PathMode::kTile, {-90, 0, 90}, 240, 240);
  for (auto [x, y] : {std::pair{1, 1}, {238, 1}, {1, 238}, {238, 238}}) {
    EXPECT_EQ(tile.planes[0][size_t(y) * 240 + x], 16);
    EXPECT_EQ(tile.planes[1][size_t(y / 2) * 120 + x / 2], 128);
  }
  EXPECT_GT(tile.planes[0][120 * 240 + 120], 16);
  const Yuv planet = Render(true, PathMode::kPlanet, {-90, -90, 160}, 240, 240);
  int black = 0;
  for (int i = 0; i < 240 * 240; ++i) black += planet.planes[0][i] == 16;
  EXPECT_EQ(black, 0);
}

// One lattice along a path: a view held from frame to frame keeps its
// lattice, and every change of yaw, pitch or field of view, however small,
// draws what a fresh lattice of that view draws.
TEST(ViewLatticeTest, LatticeFollowsEveryChangeOfView) {
  ViewLattice lattice;
  ASSERT_EQ(lattice.InitDualFisheye(Camera(), 1920, 960, 320, 180, PathMode::kTile), 0);
  const CameraView views[] = {{-90, 0, 90}, {-90, 0, 90}, {-89.5, 0, 90}, {-89.5, 0.5, 90},
                              {-89.5, 0.5, 89.5}, {-89.5, 0.5, 89.5}, {-90, 0, 90}};
  for (const CameraView& v : views) {
    Yuv out(320, 180);
    lattice.Build(v);
    lattice.Render(TheScene().dual.Source(), out.Destination());
    const Yuv fresh = Render(true, PathMode::kTile, v, 320, 180);
    for (int c = 0; c < 3; ++c) {
      EXPECT_TRUE(out.planes[c] == fresh.planes[c]) << "yaw " << v.yaw << " pitch " << v.pitch << " fov " << v.fov;
    }
  }
}

}  // namespace
}  // namespace kuvo::reframe
