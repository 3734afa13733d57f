#pragma once
// Shared pieces of the GL tests: a log of what the renderer reports, a test
// pattern whose colour is a smooth function of the direction it shows,
// frames that carry it in each source layout, and an independent ray cast of
// the renderer's camera.
#include <QImage>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "render/opengl_render.h"

namespace kuvo::test {

// Counts what a renderer reports, as it reports it (no event loop needed).
class EventLog {
 public:
  RenderNotify Sink() {
    return [this](RenderEvent event, int) {
      std::lock_guard lock(m_lock);
      m_events.push_back(event);
    };
  }
  int Count(RenderEvent event) const {
    std::lock_guard lock(m_lock);
    int n = 0;
    for (RenderEvent e : m_events) n += e == event;
    return n;
  }
  bool Empty() const {
    std::lock_guard lock(m_lock);
    return m_events.empty();
  }

 private:
  mutable std::mutex m_lock;
  std::vector<RenderEvent> m_events;
};

using Vec3 = std::array<double, 3>;
using Rgb = std::array<int, 3>;

// The pattern: each channel a wave along one axis of the unit direction,
// steep enough that a direction off by a few degrees shows.
inline Rgb PatternColour(const Vec3& p) {
  const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  Rgb c;
  for (int i = 0; i < 3; ++i) c[i] = static_cast<int>(std::lround(127.5 + 127.0 * std::sin(2.5 * p[i] / n)));
  return c;
}

inline double Rad(double deg) { return deg * M_PI / 180.0; }

// 32-bit BGRA frame, top row first, filled by a per-pixel function.
struct Frame {
  int width, height;
  std::vector<uint8_t> bgra;
};
template <class Fn>
Frame MakeFrame(int w, int h, Fn colourAt) {
  Frame f{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = colourAt(x + 0.5, y + 0.5);
      uint8_t* px = &f.bgra[(static_cast<size_t>(y) * w + x) * 4];
      px[0] = static_cast<uint8_t>(c[2]);
      px[1] = static_cast<uint8_t>(c[1]);
      px[2] = static_cast<uint8_t>(c[0]);
      px[3] = 255;
    }
  }
  return f;
}

// Equirectangular frame laid out as the panorama sphere maps it: texel
// (s, t) shows the point (cos phi sin theta, cos theta, sin phi sin theta)
// with theta = t pi and phi = 2 pi s - pi/2.
inline Frame EquirectangularFrame(int w, int h) {
  return MakeFrame(w, h, [&](double x, double y) {
    const double theta = y / h * M_PI;
    const double phi = x / w * 2 * M_PI - M_PI / 2;
    return PatternColour({std::cos(phi) * std::sin(theta), std::cos(theta), std::sin(phi) * std::sin(theta)});
  });
}

// Ideal equidistant fisheye: image radius proportional to the angle off axis.
struct Fisheye {
  double cx, cy, pixelsPerRadian;
};

// Dual-fisheye frame (2h x h) and its two lens tables (52 rows of 181 pairs)
// in the sphere's own frame: front lens axis +x, ring r at 2r degrees, column
// k at azimuth 2k degrees, a point (cos t, sin a sin t, cos a sin t).
struct DualFisheye {
  Frame frame;
  std::vector<float> tableA, tableB;
};
inline DualFisheye MakeDualFisheye(int h) {
  const int w = 2 * h;
  const Fisheye lensA{h / 2.0, h / 2.0, (h / 2.0 - 1) / Rad(104)};
  const Fisheye lensB{h + h / 2.0, h / 2.0, lensA.pixelsPerRadian};
  DualFisheye d;
  d.tableA.resize(52 * 181 * 2);
  d.tableB.resize(52 * 181 * 2);
  for (int r = 0; r < 52; ++r) {
    for (int k = 0; k < 181; ++k) {
      const double a = Rad(2.0 * k);
      const double rhoA = Rad(2.0 * r) * lensA.pixelsPerRadian;
      d.tableA[(r * 181 + k) * 2] = static_cast<float>(lensA.cx + rhoA * std::cos(a));
      d.tableA[(r * 181 + k) * 2 + 1] = static_cast<float>(lensA.cy + rhoA * std::sin(a));
      // Back lens: row r lies at 2 (39 + r) degrees from the front axis,
      // 180 - that from its own.
      const double rhoB = Rad(180.0 - 2.0 * (39 + r)) * lensB.pixelsPerRadian;
      d.tableB[(r * 181 + k) * 2] = static_cast<float>(lensB.cx + rhoB * std::cos(a));
      d.tableB[(r * 181 + k) * 2 + 1] = static_cast<float>(lensB.cy + rhoB * std::sin(a));
    }
  }
  d.frame = MakeFrame(w, h, [&](double x, double y) {
    const bool back = x >= h;
    const Fisheye& lens = back ? lensB : lensA;
    const double dx = x - lens.cx, dy = y - lens.cy;
    const double off = std::sqrt(dx * dx + dy * dy) / lens.pixelsPerRadian;
    const double a = std::atan2(dy, dx);
    const double t = back ? M_PI - off : off;
    return PatternColour({std::cos(t), std::sin(a) * std::sin(t), std::cos(a) * std::sin(t)});
  });
  return d;
}

// Single-fisheye frame and table (49 rows used) in the cap's frame: lens axis
// +y, ring j at 2j degrees, column c at longitude 2c degrees - 90, a point
// (cos phi sin t, cos t, sin phi sin t).
struct SingleFisheye {
  Frame frame;
  std::vector<float> table;
};
inline SingleFisheye MakeSingleFisheye(int w, int h) {
  const Fisheye lens{w / 2.0, h / 2.0, (h / 2.0 - 1) / Rad(98)};
  SingleFisheye s;
  s.table.assign(52 * 181 * 2, 0.0f);
  for (int j = 0; j < 49; ++j) {
    for (int c = 0; c < 181; ++c) {
      const double a = Rad(2.0 * c);
      const double rho = Rad(2.0 * j) * lens.pixelsPerRadian;
      s.table[(j * 181 + c) * 2] = static_cast<float>(lens.cx + rho * std::cos(a));
      s.table[(j * 181 + c) * 2 + 1] = static_cast<float>(lens.cy + rho * std::sin(a));
    }
  }
  s.frame = MakeFrame(w, h, [&](double x, double y) {
    const double dx = x - lens.cx, dy = y - lens.cy;
    const double t = std::sqrt(dx * dx + dy * dy) / lens.pixelsPerRadian;
    const double phi = std::atan2(dy, dx) - M_PI / 2;
    return PatternColour({std::cos(phi) * std::sin(t), std::cos(t), std::sin(phi) * std::sin(t)});
  });
  return s;
}

// The camera as the renderer describes it: an eye at (0, 0, eyeZ) looking at
// the origin with y up, the model turned by yaw about y, then pitched about x;
// the viewport (vx, vy, vw, vh) in a window of height winH. The projection
// is square whatever the viewport's shape.
struct Camera {
  double yaw, pitch, fov, eyeZ;
  int vx, vy, vw, vh, winH;
};

// The ray through the centre of window pixel (px, py) (top row 0), in model
// coordinates: origin and direction.
inline std::pair<Vec3, Vec3> ModelRay(const Camera& cam, int px, int py) {
  const double xw = px + 0.5, yw = cam.winH - (py + 0.5);
  const double xn = (xw - cam.vx) / cam.vw * 2 - 1, yn = (yw - cam.vy) / cam.vh * 2 - 1;
  const double t = std::tan(Rad(cam.fov) / 2);
  auto toModel = [&](Vec3 e, bool point) {
    // Undo the look-at (x and z mirrored, moved by eyeZ), then pitch, then yaw.
    Vec3 p{-e[0], e[1], point ? cam.eyeZ - e[2] : -e[2]};
    const double cp = std::cos(Rad(-cam.pitch)), sp = std::sin(Rad(-cam.pitch));
    Vec3 q{p[0], cp * p[1] - sp * p[2], sp * p[1] + cp * p[2]};
    const double cy = std::cos(Rad(-cam.yaw)), sy = std::sin(Rad(-cam.yaw));
    return Vec3{cy * q[0] + sy * q[2], q[1], -sy * q[0] + cy * q[2]};
  };
  return {toModel({0, 0, 0}, true), toModel({xn * t, yn * t, -1}, false)};
}

// Far intersection of a ray with the sphere of radius r about the origin:
// front faces are culled, so the inner far side is what shows.
inline bool FarHit(const std::pair<Vec3, Vec3>& ray, double r, Vec3* hit) {
  const auto& [o, d] = ray;
  const double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double b = 2 * (o[0] * d[0] + o[1] * d[1] + o[2] * d[2]);
  const double c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - r * r;
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return false;
  const double t = (-b + std::sqrt(disc)) / (2 * a);
  if (t <= 0) return false;
  *hit = {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
  return true;
}

// Calls visit(pixel colour, model point) for every 6th pixel whose ray
// meets the surface (hit gives the model point, or false to skip).
using SurfaceHit = std::function<bool(const std::pair<Vec3, Vec3>&, Vec3*)>;
inline void VisitShownPoints(const QImage& image, const Camera& cam, const SurfaceHit& hit,
                             const std::function<void(int x, int y, const Vec3&)>& visit) {
  for (int y = 3; y < image.height(); y += 6) {
    for (int x = 3; x < image.width(); x += 6) {
      Vec3 p;
      if (hit(ModelRay(cam, x, y), &p)) visit(x, y, p);
    }
  }
}

// Sphere hit, skipping rays that graze the silhouette.
inline SurfaceHit SphereHit(double radius) {
  return [radius](const std::pair<Vec3, Vec3>& ray, Vec3* p) {
    Vec3 q;
    if (!FarHit(ray, radius * 0.98, &q)) return false;
    return FarHit(ray, radius, p);
  };
}

// The single-fisheye cap (lens axis +y), up to `edgeDeg` from its pole.
inline SurfaceHit CapHit(double edgeDeg) {
  const double edge = std::cos(Rad(edgeDeg));
  return [edge](const std::pair<Vec3, Vec3>& ray, Vec3* p) {
    return SphereHit(1.0)(ray, p) && (*p)[1] > edge;
  };
}

// The layer's strips in the plane z = 0, mapped back to the cap point they
// show: the lower strip rings 18..96 degrees at azimuths 0..180, the upper
// the same rings at 180..360; the joint between them is skipped.
inline bool LayerHit(const std::pair<Vec3, Vec3>& ray, Vec3* p) {
  const auto& [o, d] = ray;
  const double t = -o[2] / d[2];
  const double x = o[0] + t * d[0], y = o[1] + t * d[1];
  if (std::abs(x) > 0.45 || std::abs(y) > 0.47 || std::abs(y) < 0.02) return false;
  const double column = 45 - x * 90 / 0.93;
  const double row = y < 0 ? 9 + 39 + y * 80 : 40 + y * 80 - 31;
  const double theta = Rad(2 * row);
  const double phi = Rad(2 * (y < 0 ? column : 90 + column)) - M_PI / 2;
  *p = {std::cos(phi) * std::sin(theta), std::cos(theta), std::sin(phi) * std::sin(theta)};
  return true;
}

inline Rgb PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

inline int MaxDifference(const Rgb& a, const Rgb& b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

}  // namespace kuvo::test
