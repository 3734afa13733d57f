#include "reframe/view_lattice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "calibration/calibration_codes.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/strip_workers.h"
#include "view/ball_camera.h"

namespace kuvo::reframe {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kStep = stitch::kLatticeStep;
constexpr double kScale = stitch::kLatticeScale;
// The blending shader mixes the back lens in across |x| < 0.055 of the
// sphere: alpha = 0.5 - x / 0.11, clamped.
constexpr double kBandWidth = 0.11;
constexpr int kStripRows = 32;
// What the screen shows where no lens does: GL's black, in 4:2:0.
constexpr uint8_t kUnseenLuma = 16, kUnseenChroma = 128;

enum class SourceKind { kDualFisheye, kPanorama };

// The camera of one view as rays: window position -> model-space ray.
struct Rays {
  double origin[3];
  double axes[9];  // model direction j = sum_i axes[3 j + i] * eye direction i
  double tanX, tanY;
  double viewportX, viewportY, side;
  int height;  // output height, for the window's upward y
  double radius;
};

// One output sample of a plane: whether the view reaches the sphere, the
// seam coordinate there, and each lens's scaled plane position.
struct Sample {
  bool hit = false;
  double seam = 0;
  double polar = 0, longitude = 0;  // dual fisheye: the lens tables' grid angles
  float x[2] = {0, 0}, y[2] = {0, 0};
};

double Alpha(double seam) { return std::clamp(0.5 - seam / kBandWidth, 0.0, 1.0); }

}  // namespace

struct ViewLattice::Impl {
  SourceKind kind = SourceKind::kDualFisheye;
  keyframes::PathMode mode = keyframes::PathMode::kTile;
  int sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
  DualFisheyeGeometry geometry;
  // The player's camera of the mode for this kind of picture.
  BallCamera camera{};
  Rays rays{};
  // The view the lattice holds, once built.
  std::optional<keyframes::CameraView> built;
  stitch::LatticeMaps maps;
  stitch::StripWorkers workers;

  struct Miss {
    int y, x0, x1;
  };
  struct PlaneState {
    bool chroma = false;
    int width = 0, height = 0, columns = 0, rows = 0;
    std::vector<Sample> nodes;
    std::vector<uint8_t> reads;  // per node: the lenses its own seam value reads (bit per lens)
    std::vector<int> exactCells;  // cell indices evaluated sample by sample
    std::vector<Sample> exactSamples;
    std::vector<int32_t> exactOf;  // per cell: first exact sample, or -1
    std::vector<Miss> misses;
    std::vector<uint32_t> rowMisses;
  };
  PlaneState planes[2];

  int Init(SourceKind k, int sw, int sh, int ow, int oh, keyframes::PathMode m) {
    if (sw < 16 || sw % 2 || sw != 2 * sh || sw > 0xFFFE) return jpeg::kBadArgument;
    if (ow < 16 || oh < 16 || ow % 2 || oh % 2 || ow > kMaxOutputSide || oh > kMaxOutputSide) {
      return jpeg::kBadArgument;
    }
    kind = k;
    mode = m;
    built.reset();
    sourceWidth = sw;
    sourceHeight = sh;
    width = ow;
    height = oh;
    camera = BallCameraOf(k == SourceKind::kDualFisheye,
                          m == keyframes::PathMode::kPlanet ? BallView::kPlanet : BallView::kTile);
    rays.radius = camera.radius;
    maps.sourceWidth = sw;
    maps.sourceHeight = sh;
    maps.width = ow;
    maps.height = oh;
    for (int c = 0; c < 2; ++c) {
      PlaneState& p = planes[c];
      p.chroma = c == 1;
      p.width = c ? ow / 2 : ow;
      p.height = c ? oh / 2 : oh;
      p.columns = p.width / kStep + 2;
      p.rows = p.height / kStep + 2;
      stitch::LatticePlane& plane = c ? maps.chroma : maps.luma;
      plane.width = p.width;
      plane.height = p.height;
      const int lenses = kind == SourceKind::kDualFisheye ? 2 : 1;
      for (int lens = 0; lens < 2; ++lens) {
        stitch::LatticeLens& l = plane.lenses[lens];
        l.columns = p.columns;
        l.rows = p.rows;
        const size_t n = size_t(p.columns) * p.rows;
        l.x.assign(n, 0);
        l.y.assign(n, 0);
        l.exactCell.assign(n, -1);
        // The part of the plane each lens reads, less room for the second sample.
        const int planeSourceWidth = c ? sw / 2 : sw, planeSourceHeight = c ? sh / 2 : sh;
        const int part = planeSourceWidth / lenses;
        const int begin = lens == 1 ? part : 0;
        l.loX = float(begin * kScale);
        l.hiX = float((begin + part - 2) * kScale);
        l.loY = 0;
        l.hiY = float((planeSourceHeight - 2) * kScale);
      }
    }
    return 0;
  }

  void SetCamera(const keyframes::CameraView& view) {
    float matView[16], matProj[16];
    CameraMatrices(camera.eyeZ, camera.nearPlane, camera.farPlane, float(view.yaw), float(view.pitch),
                   float(view.fov), matView, matProj);
    for (int j = 0; j < 3; ++j) {
      rays.origin[j] = 0;
      for (int i = 0; i < 3; ++i) {
        rays.axes[3 * j + i] = matView[4 * j + i];
        rays.origin[j] -= double(matView[4 * j + i]) * matView[12 + i];
      }
    }
    rays.tanX = 1.0 / matProj[0];
    rays.tanY = 1.0 / matProj[5];
    const SquareViewport vp = CentredSquare(width, height);
    rays.viewportX = vp.x;
    rays.viewportY = vp.y;
    rays.side = vp.side;
    rays.height = height;
  }

  // The sample at luma index position (ix, iy) of the output, for a plane.
  // lenses: which lens positions to work out (bit 0 lens A, bit 1 lens B).
  Sample At(double ix, double iy, bool chroma, int lenses = 3) const {
    Sample s;
    const double ndcX = (ix + 0.5 - rays.viewportX) / rays.side * 2 - 1;
    const double ndcY = (rays.height - (iy + 0.5) - rays.viewportY) / rays.side * 2 - 1;
    const double eye[3] = {ndcX * rays.tanX, ndcY * rays.tanY, -1};
    double d[3];
    for (int j = 0; j < 3; ++j) d[j] = rays.axes[3 * j] * eye[0] + rays.axes[3 * j + 1] * eye[1] + rays.axes[3 * j + 2] * eye[2];
    const double* o = rays.origin;
    const double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double b = 2 * (o[0] * d[0] + o[1] * d[1] + o[2] * d[2]);
    const double c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - rays.radius * rays.radius;
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return s;
    // The far side of the sphere: the renderer culls the faces turned to
    // the camera and draws the inside.
    const double t = (-b + std::sqrt(disc)) / (2 * a);
    if (!(t > 0)) return s;
    const double p[3] = {o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
    s.hit = true;
    // Luma index position q of a texture position in pixels: q = pixel - 0.5;
    // chroma sample c sits at luma 2c + 0.5.
    auto store = [&](int lens, double px, double py) {
      const double qx = px - 0.5, qy = py - 0.5;
      s.x[lens] = float((chroma ? (qx - 0.5) / 2 : qx) * kScale);
      s.y[lens] = float((chroma ? (qy - 0.5) / 2 : qy) * kScale);
    };
    if (kind == SourceKind::kPanorama) {
      const double r = rays.radius;
      const double theta = std::acos(std::clamp(p[1] / r, -1.0, 1.0));
      double u = (std::atan2(p[2], p[0]) + kPi / 2) / (2 * kPi);
      if (u < 0) u += 1;
      if (u >= 1) u -= 1;
      store(0, u * sourceWidth, theta / kPi * sourceHeight);
      return s;
    }
    s.seam = std::clamp(p[0] / rays.radius, -1.0, 1.0);
    s.polar = std::acos(s.seam);
    s.longitude = std::atan2(p[1], p[2]);
    if (s.longitude < 0) s.longitude += 2 * kPi;
    Project(&s, chroma, lenses);
    return s;
  }

  void Project(Sample* s, bool chroma, int lenses) const {
    for (int lens : {kLensA, kLensB}) {
      if (!(lenses & (1 << lens))) continue;
      const PixelPos q = geometry.FramePixel(lens, geometry.GridPixel(lens, s->polar, s->longitude));
      const double qx = q.x - 0.5, qy = q.y - 0.5;
      s->x[lens] = float((chroma ? (qx - 0.5) / 2 : qx) * kScale);
      s->y[lens] = float((chroma ? (qy - 0.5) / 2 : qy) * kScale);
    }
  }

  double LumaOf(int planeIndex, const PlaneState& p) const { return p.chroma ? 2.0 * planeIndex + 0.5 : planeIndex; }

  // Both planes' nodes in one hand-out to the cores per step: each hand-out
  // waits for every helper, which on a loaded machine costs more than the
  // work of a small step.
  void BuildPlanes() {
    PlaneState* both[2] = {&planes[0], &planes[1]};
    for (PlaneState* p : both) p->nodes.resize(size_t(p->columns) * p->rows);
    const int lumaRows = planes[0].rows, rows = lumaRows + planes[1].rows;
    auto row = [&](int i, PlaneState** p) {
      *p = both[i < lumaRows ? 0 : 1];
      return i < lumaRows ? i : i - lumaRows;
    };
    // Where each node falls first; then, for a dual fisheye, only the lenses
    // the cells around a node read (a cell reads a lens when one of its
    // corners is not wholly the other lens's).
    const bool dual = kind == SourceKind::kDualFisheye;
    auto node = [&](int i) {
      PlaneState* p;
      const int r = row(i, &p);
      for (int k = 0; k < p->columns; ++k) {
        const size_t n = size_t(r) * p->columns + k;
        const Sample& s = p->nodes[n] =
            At(LumaOf(k * kStep, *p), LumaOf(r * kStep, *p), p->chroma, dual ? 0 : 3);
        if (!dual) continue;
        int reads = 0;
        if (s.hit) {
          const double alpha = Alpha(s.seam);
          if (alpha < 1) reads |= 1 << kLensA;
          if (alpha > 0) reads |= 1 << kLensB;
        }
        p->reads[n] = uint8_t(reads);
      }
    };
    if (dual) {
      for (PlaneState* p : both) p->reads.resize(p->nodes.size());
    }
    workers.Run(rows, node);
    if (dual) {
      auto lenses = [&](int i) {
        PlaneState* p;
        const int r = row(i, &p);
        for (int k = 0; k < p->columns; ++k) {
          Sample& s = p->nodes[size_t(r) * p->columns + k];
          if (!s.hit) continue;
          int need = 0;
          for (int nr = std::max(r - 1, 0); nr <= std::min(r + 1, p->rows - 1); ++nr)
            for (int nk = std::max(k - 1, 0); nk <= std::min(k + 1, p->columns - 1); ++nk) {
              need |= p->reads[size_t(nr) * p->columns + nk];
            }
          Project(&s, p->chroma, need);
        }
      };
      workers.Run(rows, lenses);
    }
    for (int c = 0; c < 2; ++c) {
      PlaneState& p = planes[c];
      stitch::LatticePlane& plane = c ? maps.chroma : maps.luma;
      const size_t n = p.nodes.size();
      for (int lens = 0; lens < (dual ? 2 : 1); ++lens) {
        stitch::LatticeLens& l = plane.lenses[lens];
        for (size_t i = 0; i < n; ++i) {
          l.x[i] = p.nodes[i].x[lens];
          l.y[i] = p.nodes[i].y[lens];
        }
      }
      FindExactCells(p, plane);
      MakeRuns(p, plane);
    }
  }

  // Cells with a corner that misses the sphere, and panorama cells across
  // the picture's left and right edge, are evaluated sample by sample.
  void FindExactCells(PlaneState& p, stitch::LatticePlane& plane) {
    const int cellsX = p.columns - 1, cellsY = p.rows - 1;
    p.exactCells.clear();
    p.exactOf.assign(size_t(cellsX) * cellsY, -1);
    const float wrap = float(sourceWidth / (p.chroma ? 4 : 2) * kScale);
    for (int r = 0; r < cellsY; ++r) {
      for (int k = 0; k < cellsX; ++k) {
        const Sample* c[4] = {&p.nodes[size_t(r) * p.columns + k], &p.nodes[size_t(r) * p.columns + k + 1],
                              &p.nodes[size_t(r + 1) * p.columns + k], &p.nodes[size_t(r + 1) * p.columns + k + 1]};
        bool exact = false;
        float lo = c[0]->x[0], hi = lo;
        for (const Sample* s : c) {
          exact = exact || !s->hit;
          lo = std::min(lo, s->x[0]);
          hi = std::max(hi, s->x[0]);
        }
        if (kind == SourceKind::kPanorama && hi - lo > wrap) exact = true;
        if (!exact) continue;
        p.exactOf[size_t(r) * cellsX + k] = int32_t(p.exactCells.size() * kStep * kStep);
        p.exactCells.push_back(r * cellsX + k);
      }
    }
    p.exactSamples.resize(p.exactCells.size() * kStep * kStep);
    auto cell = [&](int i) {
      const int r = p.exactCells[i] / cellsX, k = p.exactCells[i] % cellsX;
      for (int j = 0; j < kStep; ++j)
        for (int x = 0; x < kStep; ++x) {
          p.exactSamples[size_t(i) * kStep * kStep + j * kStep + x] =
              At(LumaOf(k * kStep + x, p), LumaOf(r * kStep + j, p), p.chroma);
        }
    };
    if (!p.exactCells.empty()) workers.Run(int(p.exactCells.size()), cell);
    const int lenses = kind == SourceKind::kDualFisheye ? 2 : 1;
    for (int lens = 0; lens < lenses; ++lens) {
      stitch::LatticeLens& l = plane.lenses[lens];
      std::fill(l.exactCell.begin(), l.exactCell.end(), -1);
      l.exactX.resize(p.exactSamples.size());
      l.exactY.resize(p.exactSamples.size());
      for (size_t i = 0; i < p.exactSamples.size(); ++i) {
        l.exactX[i] = p.exactSamples[i].x[lens];
        l.exactY[i] = p.exactSamples[i].y[lens];
      }
      for (int r = 0; r < cellsY; ++r)
        for (int k = 0; k < cellsX; ++k) l.exactCell[size_t(r) * p.columns + k] = p.exactOf[size_t(r) * cellsX + k];
    }
  }

  // Runs of every row: the lens each sample reads, the back lens mixed in
  // across the seam band, and the samples no lens sees. Cells wholly on one
  // side of the band are taken whole; only cells the band or the sphere's
  // rim crosses are looked at sample by sample.
  void MakeRuns(PlaneState& p, stitch::LatticePlane& plane) {
    plane.runs.clear();
    plane.weights.clear();
    plane.rowRuns.assign(1, 0);
    p.misses.clear();
    p.rowMisses.assign(1, 0);
    const int cellsX = p.columns - 1, cellsInRow = (p.width + kStep - 1) / kStep;
    // Per cell of the current cell row: the lens it is taken whole from, or
    // kSampled. The same for the cell row's eight sample rows.
    constexpr int kSampled = -1;
    std::vector<int> wholeLens(static_cast<size_t>(cellsInRow));
    std::vector<stitch::LatticeRun> mixed;
    for (int y = 0; y < p.height; ++y) {
      const int r = y / kStep;
      const double t = double(y % kStep) / kStep;
      if (y % kStep == 0) {
        for (int k = 0; k < cellsInRow; ++k) {
          int& lens = wholeLens[size_t(k)];
          lens = kSampled;
          if (p.exactOf[size_t(r) * cellsX + k] >= 0) continue;
          if (kind == SourceKind::kPanorama) {
            lens = 0;
            continue;
          }
          const Sample& a = p.nodes[size_t(r) * p.columns + k];
          const Sample& b = p.nodes[size_t(r) * p.columns + k + 1];
          const Sample& c = p.nodes[size_t(r + 1) * p.columns + k];
          const Sample& d = p.nodes[size_t(r + 1) * p.columns + k + 1];
          const double lo = std::min({a.seam, b.seam, c.seam, d.seam}), hi = std::max({a.seam, b.seam, c.seam, d.seam});
          if (Alpha(lo) <= 0) lens = kLensA;
          else if (Alpha(hi) >= 1) lens = kLensB;
        }
      }
      mixed.clear();
      int runLens = -1, runStart = 0, mixStart = -1, missStart = -1;
      // One sample (or a whole cell) of lens `lens`, mixed with `w` (0: plain), seen or not.
      auto put = [&](int x0, int lens, int w, bool hit) {
        if (lens != runLens) {
          if (runLens >= 0) plane.runs.push_back({runStart, x0, runLens, -1});
          runLens = lens;
          runStart = x0;
        }
        if (w && mixStart < 0) {
          mixStart = x0;
          mixed.push_back({x0, x0, kLensB, int(plane.weights.size())});
        }
        if (!w && mixStart >= 0) {
          mixed.back().x1 = x0;
          mixStart = -1;
        }
        if (w) plane.weights.push_back(uint8_t(w));
        if (!hit && missStart < 0) missStart = x0;
        if (hit && missStart >= 0) {
          p.misses.push_back({y, missStart, x0});
          missStart = -1;
        }
      };
      for (int k = 0; k < cellsInRow; ++k) {
        const int x0 = k * kStep, x1 = std::min(x0 + kStep, p.width);
        if (const int lens = wholeLens[size_t(k)]; lens != kSampled) {
          // Most cells carry on the run before them: nothing to note.
          if (lens != runLens || mixStart >= 0 || missStart >= 0) put(x0, lens, 0, true);
          continue;
        }
        const int32_t exact = p.exactOf[size_t(r) * cellsX + k];
        const Sample& a = p.nodes[size_t(r) * p.columns + k];
        const Sample& b = p.nodes[size_t(r) * p.columns + k + 1];
        const Sample& c = p.nodes[size_t(r + 1) * p.columns + k];
        const Sample& d = p.nodes[size_t(r + 1) * p.columns + k + 1];
        for (int x = x0; x < x1; ++x) {
          double seam;
          bool hit = true;
          if (exact >= 0) {
            const Sample& s = p.exactSamples[size_t(exact) + (y % kStep) * kStep + (x - x0)];
            hit = s.hit;
            seam = s.seam;
          } else {
            const double u = double(x - x0) / kStep;
            seam = (a.seam * (1 - u) + b.seam * u) * (1 - t) + (c.seam * (1 - u) + d.seam * u) * t;
          }
          if (kind == SourceKind::kPanorama || !hit) {
            put(x, 0, 0, hit);
            continue;
          }
          const double alpha = Alpha(seam);
          if (alpha > 0 && alpha < 1) {
            // std::lround for a positive value, without the library call.
            const double scaled = alpha * 256;
            const long whole = long(scaled);
            const int w = int(std::clamp(whole + (scaled - double(whole) >= 0.5 ? 1L : 0L), 1L, 255L));
            if (runLens == kLensA && mixStart >= 0 && missStart < 0) {
              plane.weights.push_back(uint8_t(w));  // inside a mixed stretch
            } else {
              put(x, kLensA, w, true);
            }
            continue;
          }
          put(x, alpha >= 1 ? kLensB : kLensA, 0, true);
        }
      }
      put(p.width, -2, 0, true);  // closes the open runs
      plane.runs.insert(plane.runs.end(), mixed.begin(), mixed.end());
      plane.rowRuns.push_back(uint32_t(plane.runs.size()));
      p.rowMisses.push_back(uint32_t(p.misses.size()));
    }
  }

  void PaintMisses(const PlaneState& p, int plane, uint8_t* base, int stride, int rowBegin, int rowEnd) const {
    (void)plane;
    rowEnd = std::min(rowEnd, p.height);
    for (int y = rowBegin; y < rowEnd; ++y)
      for (uint32_t i = p.rowMisses[y]; i < p.rowMisses[y + 1]; ++i) {
        const Miss& m = p.misses[i];
        std::memset(base + ptrdiff_t(y) * stride + m.x0, p.chroma ? kUnseenChroma : kUnseenLuma, size_t(m.x1 - m.x0));
      }
  }
};

ViewLattice::ViewLattice() : m_impl(std::make_unique<Impl>()) {}
ViewLattice::~ViewLattice() = default;

int ViewLattice::InitDualFisheye(const DoubleFisheyeCameraPara& para, int sourceWidth, int sourceHeight,
                                 int outputWidth, int outputHeight, keyframes::PathMode mode) {
  if (const int32_t bad = CheckDoubleFisheyeCameraPara(para); bad != kCalibOk) return bad;
  if (const int rc = m_impl->geometry.Init(para, sourceWidth); rc != kCalibOk) return rc;
  return m_impl->Init(SourceKind::kDualFisheye, sourceWidth, sourceHeight, outputWidth, outputHeight, mode);
}

int ViewLattice::InitPanorama(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight,
                              keyframes::PathMode mode) {
  return m_impl->Init(SourceKind::kPanorama, sourceWidth, sourceHeight, outputWidth, outputHeight, mode);
}

void ViewLattice::Build(const keyframes::CameraView& view) {
  const std::optional<keyframes::CameraView>& built = m_impl->built;
  if (built && built->yaw == view.yaw && built->pitch == view.pitch && built->fov == view.fov) return;
  m_impl->SetCamera(view);
  m_impl->BuildPlanes();
  m_impl->built = view;
}

void ViewLattice::Render(const stitch::SourcePicture& source, const stitch::DestinationPicture& destination) {
  const Impl& impl = *m_impl;
  const int strips = (impl.height + kStripRows - 1) / kStripRows;
  auto strip = [&](int index) {
    const int begin = index * kStripRows, end = std::min(begin + kStripRows, impl.height);
    stitch::RemapLatticeRows(impl.maps, source, destination, begin, end);
    impl.PaintMisses(impl.planes[0], 0, destination.planes[0], destination.strides[0], begin, end);
    for (int c = 1; c < 3; ++c) {
      impl.PaintMisses(impl.planes[1], c, destination.planes[c], destination.strides[c], begin / 2, (end + 1) / 2);
    }
  };
  m_impl->workers.Run(strips, strip);
}

const stitch::LatticeMaps& ViewLattice::maps() const { return m_impl->maps; }

}  // namespace kuvo::reframe
