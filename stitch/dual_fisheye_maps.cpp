// Maps of a dual-fisheye frame into an equirectangular picture W x W/2.
//
// (Layout and lens projection: dual_fisheye_projection.h.)
//
// The exact position is evaluated on a grid of nodes and interpolated in
// between (MapOptions::gridStep); chroma samples are positioned at the
// centres of their 2 x 2 luma blocks on the same grid, so chroma is as
// exact as luma.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <memory>
#include <new>

#include "calibration/calibration_codes.h"
#include "calibration/lens_geometry.h"
#include "jpeg/jpeg_codec.h"
#include "stitch/dual_fisheye_projection.h"
#include "stitch/map_building.h"
#include "stitch/parallel_for.h"
#include "stitch/quarter_turn.h"
#include "stitch/stitch_maps.h"

namespace kuvo::stitch {
namespace {

// Exact positions of one lens at every gridStep-th destination column and
// row; node columns beyond the picture let the last cells interpolate too.
struct NodeGrid {
  int step = 8;
  int columns = 0;
  int rows = 0;
  std::vector<PixelPos> nodes[2];  // per lens, row after row
  std::vector<int> pieces;         // lens B's seam warp piece at each node
  // Cells (indexed like their top-left node) where interpolation would
  // stray: every sample there is evaluated exactly.
  std::vector<uint8_t> exact[2];
  const PixelPos& At(int lens, int row, int column) const {
    return nodes[lens][static_cast<size_t>(row) * columns + column];
  }
  bool Exact(int lens, int row, int column) const {
    return exact[lens][static_cast<size_t>(row) * columns + column] != 0;
  }
};


bool NeedsNode(const Layout& l, int lens, int x, int step) {
  if (lens == kLensA) return x > l.aBegin - 2 * step && x < l.aEnd + 2 * step;
  return x < l.bEnd1 + 2 * step || x > l.bBegin2 - 2 * step;
}

// Fills entries for samples i in [first, end) of one destination row. The
// unturned position of sample i is i (luma) or 2i + 0.5 (chroma, the centre
// of its 2 x 2 luma block); `row` holds the node positions of the row, one
// per node column. Source coordinates are (pos + shift) * factor, clamped to
// [lo, hi] per axis.

// Where sample i's entry goes: data[origin + step * i].
struct Sink {
  MapEntry* data;
  ptrdiff_t origin;
  ptrdiff_t step;
};

inline int64_t ToFixed(double v) {
  const double scaled = v * (1 << kFixedShift);
  return static_cast<int64_t>(scaled + (scaled >= 0 ? 0.5 : -0.5));
}

struct FixedBounds {
  int64_t loX, hiX, loY, hiY;
  explicit FixedBounds(const RowTarget& t)
      : loX(int64_t{t.loX} << kFixedShift), hiX(int64_t{t.hiX} << kFixedShift),
        loY(int64_t{t.loY} << kFixedShift), hiY(int64_t{t.hiY} << kFixedShift) {}
};

// The 8 bytes of an entry (little-endian layout of MapEntry) for positions
// already inside the bounds.
inline uint64_t PackInside(int64_t fx, int64_t fy) {
  const uint64_t wx = FractionWeight(fx);
  const uint64_t wy = FractionWeight(fy);
  return static_cast<uint64_t>(fx >> kFixedShift) | (255 - wx) << 16 | wx << 24 |
         static_cast<uint64_t>(fy >> kFixedShift) << 32 | (255 - wy) << 48 | wy << 56;
}

inline uint64_t Pack(int64_t fx, int64_t fy, const FixedBounds& b) {
  return PackInside(std::min(std::max(fx, b.loX), b.hiX), std::min(std::max(fy, b.loY), b.hiY));
}

// A run of n entries stored one after another (the upright picture), for
// positions inside the bounds: simple enough for the compiler to do four
// at a time where the CPU has AVX2.
__attribute__((target_clones("avx2", "default"))) void PackRun(MapEntry* out, int n, int64_t fx, int64_t dx,
                                                                 int64_t fy, int64_t dy) {
  uint64_t* words = reinterpret_cast<uint64_t*>(out);
  for (int j = 0; j < n; ++j) words[j] = PackInside(fx + j * dx, fy + j * dy);
}

template <typename Exact>
void FillSpan(const std::vector<PixelPos>& row, int gridStep, bool chroma, int first, int end,
              const RowTarget& target, const Exact& exactAt, const Sink& sink) {
  if (first >= end) return;
  const double scale = chroma ? 2 : 1;
  const double offset = chroma ? 0.5 : 0;
  const double perStep = 1.0 / gridStep;
  const FixedBounds bounds(target);
  // Locals, so the stores below cannot be taken to change them.
  MapEntry* const out = sink.data + sink.origin;
  const ptrdiff_t step = sink.step;
  auto put = [out, step](int i, uint64_t packed) { std::memcpy(out + step * i, &packed, sizeof packed); };
  // First sample of cell k: k * gridStep (luma), or the first chroma sample
  // whose centre 2i + 0.5 lies at or after it.
  auto cellStart = [chroma](int64_t nodeX) { return static_cast<int>(chroma ? (nodeX + 1) / 2 : nodeX); };
  int k = (chroma ? 2 * first : first) / gridStep;  // the cell of the first sample
  for (int i = first; i < end; ++k) {
    const int cellEnd = std::min(end, cellStart(static_cast<int64_t>(k + 1) * gridStep));
    if (exactAt.IsExact(k)) {
      for (; i < cellEnd; ++i) {
        const PixelPos p = exactAt.At(scale * i + offset);
        put(i, Pack(ToFixed((p.x + target.shiftX) * target.factor), ToFixed((p.y + target.shiftY) * target.factor),
                    bounds));
      }
      continue;
    }
    const double s = (scale * i + offset - static_cast<double>(k) * gridStep) * perStep;
    const PixelPos& p0 = row[k];
    const PixelPos& p1 = row[k + 1];
    const double x0 = (p0.x + target.shiftX) * target.factor, x1 = (p1.x + target.shiftX) * target.factor;
    const double y0 = (p0.y + target.shiftY) * target.factor, y1 = (p1.y + target.shiftY) * target.factor;
    int64_t fx = ToFixed(x0 + (x1 - x0) * s);
    int64_t fy = ToFixed(y0 + (y1 - y0) * s);
    const int64_t dx = ToFixed((x1 - x0) * scale * perStep);
    const int64_t dy = ToFixed((y1 - y0) * scale * perStep);
    // Interpolated positions run straight, so when both ends of the cell's
    // run lie inside the bounds every position between does too.
    const int64_t n = cellEnd - i - 1;
    const int64_t lastX = fx + dx * n, lastY = fy + dy * n;
    if (std::min(fx, lastX) >= bounds.loX && std::max(fx, lastX) <= bounds.hiX && std::min(fy, lastY) >= bounds.loY &&
        std::max(fy, lastY) <= bounds.hiY) {
      if (step == 1) {
        PackRun(out + i, cellEnd - i, fx, dx, fy, dy);
        i = cellEnd;
        continue;
      }
      for (; i < cellEnd; ++i, fx += dx, fy += dy) put(i, PackInside(fx, fy));
      continue;
    }
    for (; i < cellEnd; ++i, fx += dx, fy += dy) put(i, Pack(fx, fy, bounds));
  }
}

class DualMapBuilder {
 public:
  DualMapBuilder(const DoubleFisheyeCameraPara& para, int sourceWidth, int sourceHeight, int rotation,
              const MapOptions& options)
      : para_(para), sourceHeight_(sourceHeight), options_(options),
        luma_(sourceWidth, sourceWidth / 2, rotation), chroma_(sourceWidth / 2, (sourceWidth / 2 + 1) / 2, rotation) {}

  // Geometry and the exact nodes; everything any rows need afterwards.
  int Prepare() {
    if (const int32_t bad = CheckDoubleFisheyeCameraPara(para_); bad != kCalibOk) return bad;
    const int rc = g_.Init(para_, luma_.width);
    if (rc != kCalibOk) return rc;
    l_ = MakeLayout(luma_.width, para_.fFov);
    try {
      columnScale_.resize(l_.width);
      g_.PhotoColumnScale(l_.width, columnScale_.data());
      projector_ = std::make_unique<LensProjector>(g_, l_, columnScale_.data());
      grid_.step = std::max(1, options_.gridStep);
      grid_.columns = l_.width / grid_.step + 2;
      grid_.rows = l_.height / grid_.step + 2;
      for (auto& nodes : grid_.nodes) nodes.assign(static_cast<size_t>(grid_.columns) * grid_.rows, PixelPos{0, 0});
      grid_.pieces.assign(static_cast<size_t>(grid_.columns) * grid_.rows, 0);
      ParallelFor(grid_.rows, options_.threads, [&](int r) { EvaluateNodeRow(*projector_, r); });
      for (auto& flags : grid_.exact) flags.assign(static_cast<size_t>(grid_.columns) * grid_.rows, 0);
      if (g_.seamWarp().active() && grid_.step > 1)
        ParallelFor(grid_.rows - 1, options_.threads, [&](int r) { FlagBentCells(r); });
    } catch (const std::bad_alloc&) {
      return kCalibOutOfMemory;
    }
    return kCalibOk;
  }

  int FillAll(StitchMaps* maps) const {
    try {
      SetSizes(maps);
      if (!AllocatePlaneMap(luma_, 0, &maps->luma) || !AllocatePlaneMap(chroma_, 128, &maps->chroma))
        return kCalibOutOfMemory;
      MakeBands(maps);
      const int cellRows = (l_.height + grid_.step - 1) / grid_.step;
      ParallelFor(cellRows, options_.threads, [&](int r) {
        std::vector<PixelPos> row;
        const int y0 = r * grid_.step;
        const int y1 = std::min(y0 + grid_.step, l_.height);
        for (int y = y0; y < y1; ++y) FillRow(maps, y, false, &row);
        for (int cy = y0 / 2; cy < (y1 + 1) / 2 && cy < chroma_.height; ++cy) FillRow(maps, cy, true, &row);
      });
    } catch (const std::bad_alloc&) {
      return kCalibOutOfMemory;
    }
    return kCalibOk;
  }

 private:
  void SetSizes(StitchMaps* maps) const {
    maps->sourceWidth = luma_.width;
    maps->sourceHeight = sourceHeight_;
    maps->width = luma_.TurnedWidth();
    maps->height = luma_.TurnedHeight();
  }

  // The two seam bands over all rows.
  void MakeBands(StitchMaps* maps) const {
    maps->luma.bands.clear();
    maps->chroma.bands.clear();
    if (l_.blend == 0) return;
    const int h = l_.blend / 2;
    std::vector<uint8_t> weights(l_.blend);
    for (int k = 0; k < l_.blend; ++k)
      weights[k] = SeamWeight(k, l_.blend);
    std::vector<uint8_t> chromaWeights;
    for (int k = 0; k < l_.blend; k += 2) chromaWeights.push_back(weights[k]);
    // Band 1: lens B then lens A rising; band 2: lens A then lens B rising.
    for (int seam : {l_.seam1, l_.seam2}) {
      BlendBand luma = MakeColumnBand(luma_, seam - h, l_.blend, weights.data());
      BlendBand chroma = MakeColumnBand(chroma_, ChromaColumn(seam - h), static_cast<int>(chromaWeights.size()),
                                        chromaWeights.data());
      maps->luma.bands.push_back(std::move(luma));
      maps->chroma.bands.push_back(std::move(chroma));
    }
  }

  // First chroma column whose left luma column is at or after luma column x.
  static int ChromaColumn(int x) { return (x + 1) / 2; }

  void EvaluateNodeRow(const LensProjector& projector, int r) {
    for (int lens : {kLensA, kLensB})
      for (int k = 0; k < grid_.columns; ++k) {
        const int x = k * grid_.step;
        if (NeedsNode(l_, lens, x, grid_.step)) {
          const size_t at = static_cast<size_t>(r) * grid_.columns + k;
          grid_.nodes[lens][at] = projector.At(lens, x, r * grid_.step, &grid_.pieces[at]);
        }
      }
  }

  // Bound on the interpolation error near node (r, k) of lens B: an eighth
  // of its largest second difference, in either direction.
  double Curvature(int r, int k) const {
    auto bend = [](const PixelPos& a, const PixelPos& b, const PixelPos& c) {
      return std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y) / 8;
    };
    double worst = 0;
    const PixelPos& centre = grid_.At(kLensB, r, k);
    if (k > 0 && k + 1 < grid_.columns && NeedsNode(l_, kLensB, (k - 1) * grid_.step, grid_.step) &&
        NeedsNode(l_, kLensB, (k + 1) * grid_.step, grid_.step))
      worst = bend(grid_.At(kLensB, r, k - 1), centre, grid_.At(kLensB, r, k + 1));
    if (r > 0 && r + 1 < grid_.rows)
      worst = std::max(worst, bend(grid_.At(kLensB, r - 1, k), centre, grid_.At(kLensB, r + 1, k)));
    return worst;
  }

  void FlagBentCells(int r) {
    for (int k = 0; k + 1 < grid_.columns; ++k) {
      const int x = k * grid_.step;
      if (!NeedsNode(l_, kLensB, x, grid_.step) || !NeedsNode(l_, kLensB, x + grid_.step, grid_.step)) continue;
      const size_t at = static_cast<size_t>(r) * grid_.columns + k;
      const int piece = grid_.pieces[at];
      bool bent = grid_.pieces[at + 1] != piece || grid_.pieces[at + grid_.columns] != piece ||
                  grid_.pieces[at + grid_.columns + 1] != piece;
      for (int dr = 0; dr < 2 && !bent; ++dr)
        for (int dk = 0; dk < 2 && !bent; ++dk) bent = Curvature(r + dr, k + dk) > kCurvatureTolerance;
      if (bent) grid_.exact[kLensB][at] = 1;
    }
  }

  // Node positions of one lens interpolated to unturned row position y.
  void RowPositions(int lens, double y, std::vector<PixelPos>* row) const {
    const int r = std::min(static_cast<int>(y / grid_.step), grid_.rows - 2);
    const double t = (y - static_cast<double>(r) * grid_.step) / grid_.step;
    row->resize(grid_.columns);
    for (int k = 0; k < grid_.columns; ++k) {
      const PixelPos& a = grid_.At(lens, r, k);
      const PixelPos& b = grid_.At(lens, r + 1, k);
      (*row)[k] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
  }

  RowTarget Target(int lens, bool chroma) const { return LensTarget(l_, sourceHeight_, lens, chroma); }

  // One unturned row of the luma (or chroma) plane: both lenses' spans,
  // primary entries and the second entries of the bands.
  void FillRow(StitchMaps* maps, int y, bool chroma, std::vector<PixelPos>* row) const {
    const Orientation& o = chroma ? chroma_ : luma_;
    PlaneMap& map = chroma ? maps->chroma : maps->luma;
    auto column = [&](int lumaX) { return chroma ? ChromaColumn(lumaX) : lumaX; };
    Sink primary{map.entries.get(), 0, 0};
    o.RowStart(y, &primary.origin, &primary.step);
    const int h = l_.blend / 2;

    for (int lens : {kLensA, kLensB}) {
      const double rowY = chroma ? 2 * y + 0.5 : y;
      RowPositions(lens, rowY, row);
      const RowTarget target = Target(lens, chroma);
      const int cellRow = std::min(static_cast<int>(rowY / grid_.step), grid_.rows - 2);
      const ExactCells exact{this, lens, cellRow, rowY};
      if (lens == kLensA) {
        FillSpan(*row, grid_.step, chroma, column(l_.seam1 + h), column(l_.aEnd), target, exact, primary);
      } else {
        FillSpan(*row, grid_.step, chroma, 0, column(l_.bEnd1), target, exact, primary);
        FillSpan(*row, grid_.step, chroma, column(l_.aEnd), o.width, target, exact, primary);
      }
      if (l_.blend == 0) continue;
      // The rising lens of each band: A over the first seam, B over the
      // second. (The other lens's samples there are its primary entries.)
      BlendBand& band = map.bands[lens == kLensA ? 0 : 1];
      const int first = column((lens == kLensA ? l_.seam1 : l_.seam2) - h);
      const int count = band.weightsAlongX ? band.width : band.height;
      const ptrdiff_t at = static_cast<ptrdiff_t>(BandIndex(o, band, first, y));
      const ptrdiff_t step = count > 1 ? static_cast<ptrdiff_t>(BandIndex(o, band, first + 1, y)) - at : 0;
      const Sink second{band.entries.data(), at - step * first, step};
      FillSpan(*row, grid_.step, chroma, first, first + count, target, exact, second);
    }
  }

  // Cells of one node row that are evaluated sample by sample.
  struct ExactCells {
    const DualMapBuilder* self;
    int lens, cellRow;
    double y;
    bool IsExact(int k) const { return self->grid_.Exact(lens, cellRow, k); }
    PixelPos At(double x) const { return self->projector_->At(lens, x, y); }
  };

  const DoubleFisheyeCameraPara para_;
  int sourceHeight_;
  MapOptions options_;
  Orientation luma_;
  Orientation chroma_;
  DualFisheyeGeometry g_;
  Layout l_;
  std::vector<float> columnScale_;
  std::unique_ptr<LensProjector> projector_;
  NodeGrid grid_;
};

}  // namespace

void StitchedSize(int sourceWidth, int rotation, int* width, int* height) {
  const Orientation o(sourceWidth, sourceWidth / 2, rotation);
  *width = o.TurnedWidth();
  *height = o.TurnedHeight();
}

int BuildDualFisheyeMaps(const DoubleFisheyeCameraPara& para, int sourceWidth, int sourceHeight, int rotation,
                         const MapOptions& options, StitchMaps* maps) {
  if (!maps) return jpeg::kBadArgument;
  if (sourceWidth < 8 || sourceHeight < 4 || sourceWidth % 2 || sourceWidth > 0xFFFE) return jpeg::kBadArgument;
  if (!IsQuarterTurn(rotation)) return jpeg::kBadArgument;
  try {
    DualMapBuilder builder(para, sourceWidth, sourceHeight, rotation, options);
    const int rc = builder.Prepare();
    return rc != kCalibOk ? rc : builder.FillAll(maps);
  } catch (const std::bad_alloc&) {
    return kCalibOutOfMemory;
  }
}

}  // namespace kuvo::stitch
