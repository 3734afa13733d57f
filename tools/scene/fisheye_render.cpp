/*
 * Builds fisheye pictures of an equirectangular scene by running the lens model backwards. For
 * each frame pixel it solves for the sphere direction the lens would map there, stores that
 * direction as lon/lat in a DirectionMap, and then shades any number of frames by sampling the
 * scene at those directions plus a yaw. Lens A and the single fisheye are inverted by a
 * one-dimensional monotone root search on the radius curve. Lens B starts from the same search
 * and, when a seam warp is active, refines polar angle and longitude together by damped
 * two-dimensional Newton steps. Per-pixel work is split over up to four threads by interleaved
 * rows, and each thread writes only its own rows.
 */
#include "tools/scene/fisheye_render.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

namespace kuvo::scene {

namespace {

constexpr double kPi = std::numbers::pi;

// Root of an increasing f on [0, hi] for f(theta) = target: Newton steps
// kept inside a shrinking bracket, bisection when a step leaves it.
bool SolveIncreasing(const std::function<double(double)>& f, double target, double hi,
                     double* theta) {
  // A negative radius has no preimage, so the pixel is reported as outside.
  if (target < 0) return false;
  double lo = 0, fhi = f(hi);
  // A target above f(hi) lies beyond the edge of the search range, so the pixel fails instead of
  // being clamped.
  if (target > fhi) return false;
  // The first guess treats f as proportional to t. For example, hi 1.78, fhi 470 and target 235
  // give t 0.89.
  double t = hi * target / fhi;
  for (int i = 0; i < 60; ++i) {
    const double v = f(t) - target;
    if (std::fabs(v) < 1e-11) break;
    // The bracket shrinks on the residual's sign, which is only correct because f is increasing.
    if (v < 0) lo = t; else hi = t;
    const double h = 1e-7;
    // This is a forward-difference slope. A non-positive slope falls back to bisection on the next
    // line.
    const double d = (f(t + h) - f(t)) / h;
    double next = d > 0 ? t - v / d : (lo + hi) / 2;
    // The negated comparison also rejects a NaN step, which then bisects.
    if (!(next > lo && next < hi)) next = (lo + hi) / 2;
    // The loop also stops once t no longer moves. After 60 steps t is returned even if the 1e-11
    // tolerance was never met.
    if (std::fabs(next - t) < 1e-15) break;
    t = next;
  }
  *theta = t;
  return true;
}

// std::fmod keeps the sign of its argument, so negative angles need the extra 2pi to land in [0,
// 2pi).
double Wrap(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

// Inverse of the seam-mode correction: the grid angle whose corrected
// angle is phi (the correction is monotone and small).
double UnseamAngle(const DualFisheyeGeometry& g, double phi) {
  if (g.seamMode() == 0) return phi;
  double a = phi;
  for (int i = 0; i < 30; ++i) {
    // std::remainder folds the difference into [-pi, pi], so a wrap across 2pi is not mistaken for
    // a large error.
    const double err = std::remainder(g.SeamColumnAngle(a) - phi, 2 * kPi);
    if (std::fabs(err) < 1e-13) break;
    const double h = 1e-7;
    const double d = std::remainder(g.SeamColumnAngle(a + h) - g.SeamColumnAngle(a), 2 * kPi) / h;
    // This is a Newton step on the wrapped error. A slope of 0.1 or less is replaced by 1, turning
    // the step into a plain fixed-point correction.
    a -= err / (d > 0.1 ? d : 1.0);
  }
  return a;
}

bool InvertLensA(const DualFisheyeGeometry& g, double dx, double dy, Vec3* out) {
  const double rho = std::hypot(dx, dy);
  // Negating atan2 turns the image's downward y into the grid's longitude that grows towards up,
  // and Wrap keeps it in [0, 2pi).
  const double lon = Wrap(-std::atan2(dy, dx));
  // Dividing by the per-longitude column scale turns the pixel distance back into the units of the
  // lens curve Radius.
  const double radius = rho / g.ColumnScaleAt(lon);
  double theta = 0;
  // The search stops at half the field of view, so pixels past the lens circle fail.
  const double edge = g.fovRadians() / 2;
  if (!SolveIncreasing([&](double t) { return g.Radius(kLensA, t); }, radius, edge, &theta)) {
    return false;
  }
  *out = DualGridVector(theta, lon);
  return true;
}

bool InvertLensB(const DualFisheyeGeometry& g, double x, double y, Vec3* out) {
  const FisheyeLens& lens = g.lens(kLensB);
  const double dx = x - lens.cx, dy = y - lens.cy;
  const double edge = g.fovRadians() / 2;
  // Without the seam warp the angle and the radius separate.
  double lon = Wrap(UnseamAngle(g, std::atan2(dy, dx)) + kPi);
  double t = 0;
  const double margin = 0.2;  // the warp may move a point across the edge
  if (!SolveIncreasing([&](double a) { return g.Radius(kLensB, a); },
                       std::hypot(dx, dy) / g.ColumnScaleAt(lon), edge + margin, &t)) {
    return false;
  }
  if (g.seamWarp().active()) {
    // The residual is the pixel miss of the forward model. Polar angle pi - tt is used because
    // lens B's tt is measured from its own axis.
    auto residual = [&](double tt, double ll, double r[2]) {
      const PixelPos p = g.GridPixel(kLensB, kPi - tt, ll);
      r[0] = p.x - x;
      r[1] = p.y - y;
    };
    double r[2];
    residual(t, lon, r);
    // At most 30 Newton steps are taken, stopping once the miss is under 1e-7 pixel.
    for (int i = 0; i < 30 && std::hypot(r[0], r[1]) > 1e-7; ++i) {
      const double h = 1e-7;
      double rt[2], rl[2];
      residual(t + h, lon, rt);
      residual(t, lon + h, rl);
      // The Jacobian uses forward differences: column 0 for tt and column 1 for longitude.
      const double j00 = (rt[0] - r[0]) / h, j10 = (rt[1] - r[1]) / h;
      const double j01 = (rl[0] - r[0]) / h, j11 = (rl[1] - r[1]) / h;
      const double det = j00 * j11 - j01 * j10;
      // A singular or NaN Jacobian gives up on the pixel.
      if (!(std::fabs(det) > 1e-12)) return false;
      // This solves J * step = -r with the closed-form 2x2 inverse.
      double st = -(j11 * r[0] - j01 * r[1]) / det;
      double sl = -(-j10 * r[0] + j00 * r[1]) / det;
      // Damped: halve the step until the residual shrinks.
      const double before = std::hypot(r[0], r[1]);
      double next[2];
      int halvings = 0;
      for (;; ++halvings) {
        residual(t + st, lon + sl, next);
        // After 8 halvings the last, tiny step is taken even if it did not reduce the residual.
        if (std::hypot(next[0], next[1]) < before || halvings == 8) break;
        st /= 2;
        sl /= 2;
      }
      t += st;
      lon += sl;
      r[0] = next[0];
      r[1] = next[1];
    }
    // A solve left more than 1e-3 pixel off is treated as outside the lens.
    if (std::hypot(r[0], r[1]) > 1e-3) return false;
  }
  double tw = t, pw = 0;
  // The warp is applied forwards to get the warped polar angle tw, and that angle is tested
  // against the edge.
  g.WarpLensB(t, g.SeamColumnAngle(lon - kPi), &tw, &pw);
  // The negated test also rejects NaN. Negative t can come from the unconstrained Newton steps.
  if (!(tw <= edge) || t < 0) return false;
  *out = DualGridVector(kPi - t, lon);
  return true;
}

template <typename PixelFn>
void ForEachRow(int height, PixelFn&& fn) {
  // This uses at most four threads, and one when hardware_concurrency reports 0.
  const int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) {
    pool.emplace_back([&, w] {
      // Rows are dealt round-robin; with 4 workers, worker 1 handles rows 1, 5, 9 and so on. fn
      // runs concurrently for distinct rows.
      for (int y = w; y < height; y += workers) fn(y);
    });
  }
  for (auto& t : pool) t.join();
}

template <typename DirectionFn>
DirectionMap MapDirections(int width, int height, DirectionFn&& direction) {
  DirectionMap map;
  map.width = width;
  map.height = height;
  // Pixels that fail inversion keep lon/lat 0 and inside 0.
  map.lonLat.assign(std::size_t(width) * height * 2, 0.0f);
  map.inside.assign(std::size_t(width) * height, 0);
  ForEachRow(height, [&](int y) {
    for (int x = 0; x < width; ++x) {
      Vec3 v{};
      const std::size_t i = std::size_t(y) * width + x;
      if (!direction(x, y, &v)) continue;
      const Direction d = ToDirection(v);
      map.lonLat[2 * i] = float(d.lon);
      map.lonLat[2 * i + 1] = float(d.lat);
      map.inside[i] = 1;
    }
  });
  return map;
}

}  // namespace

Vec3 DualGridVector(double polar, double longitude) {
  const double s = std::sin(polar);
  // The x axis is lens A's axis at polar 0, and y and z follow longitude 0 and pi/2.
  return {std::cos(polar), s * std::cos(longitude), s * std::sin(longitude)};
}

Vec3 SingleLensVector(double theta, double phi) {
  const double s = std::sin(theta);
  // z is negated compared with DualGridVector because phi grows downwards in the image.
  return {std::cos(theta), s * std::cos(phi), -s * std::sin(phi)};
}

bool DualFisheyePixelDirection(const DualFisheyeGeometry& g, double x, double y, Vec3* out) {
  const int half = g.halfWidth();
  // The left half of the frame is lens A. The right half is lens B, whose x is shifted by half the
  // frame width.
  if (x < half) {
    const FisheyeLens& lens = g.lens(kLensA);
    return InvertLensA(g, x - lens.cx, y - lens.cy, out);
  }
  return InvertLensB(g, x - half, y, out);
}

bool SingleFisheyePixelDirection(const SingleFisheyeCircle& c, double x, double y, Vec3* out) {
  const LensCurve& curve = GetLensCurve(LensCurveId::kS);
  // The curve is scaled so that its last table entry lands on the circle radius lr1.
  const double pixelsPerRho = c.lr1 / curve.rho[curve.count - 1];
  const double dx = x - c.lx1, dy = y - c.ly1;
  double theta = 0;
  // The negated check rejects zero, negative and NaN scales before the search runs.
  if (!(pixelsPerRho > 0) ||
      !SolveIncreasing([&](double t) { return LensCurveLookup(curve, t) * pixelsPerRho; },
                       std::hypot(dx, dy), curve.theta[curve.count - 1], &theta)) {
    return false;
  }
  *out = SingleLensVector(theta, std::atan2(dy, dx));
  return true;
}

DirectionMap DualFisheyeDirections(const DualFisheyeGeometry& g) {
  // A dual frame's height is half its width.
  return MapDirections(g.frameWidth(), g.frameWidth() / 2, [&](int x, int y, Vec3* v) {
    return DualFisheyePixelDirection(g, x, y, v);
  });
}

DirectionMap SingleFisheyeDirections(const SingleFisheyeCircle& c, int width, int height) {
  return MapDirections(width, height, [&](int x, int y, Vec3* v) {
    return SingleFisheyePixelDirection(c, x, y, v);
  });
}

fixtures::RgbImage Shade(const DirectionMap& map, const fixtures::RgbImage& scene, double yaw) {
  fixtures::RgbImage out(map.width, map.height);
  ForEachRow(map.height, [&](int y) {
    for (int x = 0; x < map.width; ++x) {
      const std::size_t i = std::size_t(y) * map.width + x;
      // Outside pixels stay black from the image's zero fill.
      if (!map.inside[i]) continue;
      double rgb[3];
      SampleEquirect(scene, {map.lonLat[2 * i] + yaw, map.lonLat[2 * i + 1]}, rgb);
      uint8_t* px = out.At(x, y);
      // Values are clamped to 0..255 and rounded before narrowing to a byte.
      for (int k = 0; k < 3; ++k) px[k] = uint8_t(std::lround(std::clamp(rgb[k], 0.0, 255.0)));
    }
  });
  return out;
}

fixtures::RgbImage RenderDualFisheye(const DualFisheyeGeometry& g, const fixtures::RgbImage& scene, double yaw) {
  return Shade(DualFisheyeDirections(g), scene, yaw);
}

fixtures::RgbImage RenderSingleFisheye(const SingleFisheyeCircle& c, int width, int height,
                                       const fixtures::RgbImage& scene) {
  return Shade(SingleFisheyeDirections(c, width, height), scene);
}

}  // namespace kuvo::scene
