// Lattice maps of a dual-fisheye frame (lattice_maps.h), from the layout and
// lens projection of dual_fisheye_projection.h.
//
// The lattice lives in the turned destination plane, so the kernel never
// needs to know about rotation: each node is taken back to the unturned
// picture and projected there. Chroma nodes are projected from the centre
// of their 2 x 2 luma block, so chroma is as exact as luma.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "calibration/calibration_codes.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/dual_fisheye_projection.h"
#include "stitch/lattice_maps.h"
#include "stitch/map_building.h"
#include "stitch/parallel_for.h"
#include "stitch/quarter_turn.h"

namespace kuvo::stitch {
namespace {

// What one column of the unturned plane shows: its lens, and across a seam
// the rising lens mixed in with its weight.
struct ColumnRole {
  int lens = kLensA;
  int band = -1;  // 0 or 1 across a seam, else -1
  int bandLens = kLensA;
  uint8_t weight = 0;
};

class PlaneBuilder {
 public:
  PlaneBuilder(const LensProjector& projector, const DualFisheyeGeometry& g, const Layout& l, int sourceHeight,
               int rotation, bool chroma)
      : projector_(projector), g_(g), l_(l), sourceHeight_(sourceHeight), chroma_(chroma),
        o_(chroma ? l.width / 2 : l.width, chroma ? (l.width / 2 + 1) / 2 : l.width / 2, rotation) {}

  void Build(LatticePlane* plane) {
    plane->width = o_.TurnedWidth();
    plane->height = o_.TurnedHeight();
    MakeRuns(plane);
    for (int lens : {kLensA, kLensB}) BuildLens(*plane, lens, &plane->lenses[lens]);
  }

 private:
  int Column(int lumaX) const { return chroma_ ? (lumaX + 1) / 2 : lumaX; }

  ColumnRole Role(int u) const {
    const int h = l_.blend / 2;
    ColumnRole role;
    role.lens = u < Column(l_.seam1 + h) || u >= Column(l_.aEnd) ? kLensB : kLensA;
    if (l_.blend == 0) return role;
    const int count = chroma_ ? l_.blend / 2 : l_.blend;
    // Band 1: lens A rising over lens B; band 2: lens B rising over lens A.
    const int firsts[2] = {Column(l_.seam1 - h), Column(l_.seam2 - h)};
    for (int band = 0; band < 2; ++band) {
      const int k = u - firsts[band];
      if (k < 0 || k >= count) continue;
      role.band = band;
      role.bandLens = band == 0 ? kLensA : kLensB;
      // Chroma column k sits over luma columns 2k and 2k + 1: the first one's weight.
      role.weight = SeamWeight(chroma_ ? 2 * k : k, l_.blend);
    }
    return role;
  }

  // Unturned column of turned sample (tx, ty).
  int UnturnedColumn(int tx, int ty) const {
    double x, y;
    o_.Unturn(tx, ty, &x, &y);
    return static_cast<int>(x);
  }

  void AppendRowRuns(int ty, LatticePlane* plane) const {
    const int width = plane->width;
    std::vector<ColumnRole> roles(width);
    for (int tx = 0; tx < width; ++tx) roles[tx] = Role(UnturnedColumn(tx, ty));
    for (int tx = 0; tx < width;) {
      int end = tx + 1;
      while (end < width && roles[end].lens == roles[tx].lens) ++end;
      plane->runs.push_back({tx, end, roles[tx].lens, -1});
      tx = end;
    }
    for (int tx = 0; tx < width;) {
      if (roles[tx].band < 0) {
        ++tx;
        continue;
      }
      int end = tx + 1;
      while (end < width && roles[end].band == roles[tx].band) ++end;
      plane->runs.push_back({tx, end, roles[tx].bandLens, static_cast<int>(plane->weights.size())});
      for (int i = tx; i < end; ++i) plane->weights.push_back(roles[i].weight);
      tx = end;
    }
  }

  void MakeRuns(LatticePlane* plane) const {
    plane->runs.clear();
    plane->weights.clear();
    plane->rowRuns.assign(1, 0);
    // Upright or half-turned, every row has the same runs.
    const bool sameRows = o_.rotation == 0 || o_.rotation == 180;
    if (sameRows) AppendRowRuns(0, plane);
    const size_t perRow = plane->runs.size();
    for (int ty = 0; ty < plane->height; ++ty) {
      if (sameRows) {
        if (ty > 0) plane->runs.insert(plane->runs.end(), plane->runs.begin(), plane->runs.begin() + perRow);
      } else {
        AppendRowRuns(ty, plane);
      }
      plane->rowRuns.push_back(static_cast<uint32_t>(plane->runs.size()));
    }
  }

  // Scaled source position of the lens at turned position (tx, ty).
  void Project(int lens, double tx, double ty, float* x, float* y, int* piece) const {
    double ux, uy;
    o_.Unturn(tx, ty, &ux, &uy);
    if (chroma_) {
      ux = 2 * ux + 0.5;
      uy = 2 * uy + 0.5;
    }
    const PixelPos p = projector_.At(lens, ux, uy, piece);
    const RowTarget t = LensTarget(l_, sourceHeight_, lens, chroma_);
    *x = static_cast<float>((p.x + t.shiftX) * t.factor * kLatticeScale);
    *y = static_cast<float>((p.y + t.shiftY) * t.factor * kLatticeScale);
  }

  void BuildLens(const LatticePlane& plane, int lens, LatticeLens* out) const {
    const int step = kLatticeStep;
    out->columns = plane.width / step + 2;
    out->rows = plane.height / step + 2;
    const size_t nodes = static_cast<size_t>(out->columns) * out->rows;
    auto at = [&](int r, int k) { return static_cast<size_t>(r) * out->columns + k; };

    // Cells this lens's runs read, and the nodes around them (the
    // neighbours too: the bend test looks one node further).
    std::vector<uint8_t> used(nodes, 0), needed(nodes, 0);
    for (int y = 0; y < plane.height; ++y)
      for (uint32_t i = plane.rowRuns[y]; i < plane.rowRuns[y + 1]; ++i) {
        const LatticeRun& run = plane.runs[i];
        if (run.lens != lens) continue;
        for (int k = run.x0 / step; k <= (run.x1 - 1) / step; ++k) used[at(y / step, k)] = 1;
      }
    for (int r = 0; r + 1 < out->rows; ++r)
      for (int k = 0; k + 1 < out->columns; ++k) {
        if (!used[at(r, k)]) continue;
        for (int dr = -1; dr <= 2; ++dr)
          for (int dk = -1; dk <= 2; ++dk) {
            const int nr = r + dr, nk = k + dk;
            if (nr >= 0 && nr < out->rows && nk >= 0 && nk < out->columns) needed[at(nr, nk)] = 1;
          }
      }

    out->x.assign(nodes, 0);
    out->y.assign(nodes, 0);
    std::vector<int> pieces(nodes, 0);
    ParallelFor(out->rows, 0, [&](int r) {
      for (int k = 0; k < out->columns; ++k)
        if (needed[at(r, k)]) Project(lens, k * step, r * step, &out->x[at(r, k)], &out->y[at(r, k)], &pieces[at(r, k)]);
    });

    const RowTarget t = LensTarget(l_, sourceHeight_, lens, chroma_);
    out->loX = t.loX * kLatticeScale;
    out->hiX = t.hiX * kLatticeScale;
    out->loY = t.loY * kLatticeScale;
    out->hiY = t.hiY * kLatticeScale;

    out->exactCell.assign(nodes, -1);
    out->exactX.clear();
    out->exactY.clear();
    if (lens != kLensB || !g_.seamWarp().active()) return;
    // Bend measured in the plane's own samples, as the tolerance is.
    const double unit = kLatticeScale;
    auto bend = [&](size_t a, size_t b, size_t c) {
      return std::hypot(out->x[a] - 2 * out->x[b] + out->x[c], out->y[a] - 2 * out->y[b] + out->y[c]) / unit / 8;
    };
    auto curvature = [&](int r, int k) {
      double worst = 0;
      if (k > 0 && k + 1 < out->columns && needed[at(r, k - 1)] && needed[at(r, k + 1)])
        worst = bend(at(r, k - 1), at(r, k), at(r, k + 1));
      if (r > 0 && r + 1 < out->rows && needed[at(r - 1, k)] && needed[at(r + 1, k)])
        worst = std::max(worst, bend(at(r - 1, k), at(r, k), at(r + 1, k)));
      return worst;
    };
    std::vector<std::pair<int, int>> bentCells;
    for (int r = 0; r + 1 < out->rows; ++r)
      for (int k = 0; k + 1 < out->columns; ++k) {
        if (!used[at(r, k)]) continue;
        const int piece = pieces[at(r, k)];
        bool bent = pieces[at(r, k + 1)] != piece || pieces[at(r + 1, k)] != piece || pieces[at(r + 1, k + 1)] != piece;
        for (int dr = 0; dr < 2 && !bent; ++dr)
          for (int dk = 0; dk < 2 && !bent; ++dk) bent = curvature(r + dr, k + dk) > kCurvatureTolerance;
        if (!bent) continue;
        out->exactCell[at(r, k)] = static_cast<int32_t>(bentCells.size() * step * step);
        bentCells.emplace_back(r, k);
      }
    // Every sample of a bent cell is projected: most of the build's time
    // with a warped seam, so spread over the cores.
    out->exactX.resize(bentCells.size() * step * step);
    out->exactY.resize(bentCells.size() * step * step);
    ParallelFor(static_cast<int>(bentCells.size()), 0, [&](int cell) {
      const auto [r, k] = bentCells[cell];
      const size_t first = static_cast<size_t>(cell) * step * step;
      for (int j = 0; j < step; ++j)
        for (int i = 0; i < step; ++i) {
          const size_t n = first + static_cast<size_t>(j) * step + i;
          Project(lens, k * step + i, r * step + j, &out->exactX[n], &out->exactY[n], nullptr);
        }
    });
  }

  const LensProjector& projector_;
  const DualFisheyeGeometry& g_;
  const Layout& l_;
  int sourceHeight_;
  bool chroma_;
  Orientation o_;
};

}  // namespace

int BuildDualFisheyeLattice(const DoubleFisheyeCameraPara& para, int sourceWidth, int sourceHeight, int rotation,
                            LatticeMaps* maps) {
  if (!maps) return jpeg::kBadArgument;
  if (sourceWidth < 8 || sourceHeight < 4 || sourceWidth % 2 || sourceWidth > 0xFFFE) return jpeg::kBadArgument;
  if (!IsQuarterTurn(rotation)) return jpeg::kBadArgument;
  try {
    // The stitchers are handed records by several readers; values no camera
    // has never reach the arithmetic (a field of view of 1e30 overflowed the
    // column count).
    if (const int32_t bad = CheckDoubleFisheyeCameraPara(para); bad != kCalibOk) return bad;
    DualFisheyeGeometry g;
    const int rc = g.Init(para, sourceWidth);
    if (rc != kCalibOk) return rc;
    const Layout l = MakeLayout(sourceWidth, para.fFov);
    std::vector<float> columnScale(l.width);
    g.PhotoColumnScale(l.width, columnScale.data());
    const LensProjector projector(g, l, columnScale.data());
    maps->sourceWidth = sourceWidth;
    maps->sourceHeight = sourceHeight;
    PlaneBuilder(projector, g, l, sourceHeight, rotation, false).Build(&maps->luma);
    PlaneBuilder(projector, g, l, sourceHeight, rotation, true).Build(&maps->chroma);
    maps->width = maps->luma.width;
    maps->height = maps->luma.height;
  } catch (const std::bad_alloc&) {
    return kCalibOutOfMemory;
  }
  return kCalibOk;
}

}  // namespace kuvo::stitch
