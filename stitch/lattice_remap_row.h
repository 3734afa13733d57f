#pragma once
// One destination row of the lattice kernel, shared by its plain and vector
// builds (lattice_remap.cpp, lattice_remap_avx2.cpp): the runs of the row,
// the nodes taken to the row, and the cells handed to a sampler eight
// samples at a time. Internal linkage on purpose: each build compiles its
// own copy for its own instruction set.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "stitch/lattice_maps.h"

namespace kuvo::stitch {

// Planes sampled at the same positions: luma alone, or both chroma planes.
struct LatticePlaneSet {
  int count;
  const uint8_t* source[2];
  int sourceStride;
  uint8_t* destination[2];  // start of the destination row
};

// Positions of one cell row: the two nodes around it, already taken to the
// row, or the cell's exact positions.
struct LatticeCellRow {
  float x0, y0, x1, y1;
  // Where the same cell reads 16 rows further down: the vector build
  // prefetches it, as the source lines a row's gathers need are otherwise
  // fetched from memory only when the gathers stall on them.
  float aheadX = 0, aheadY = 0;
  const float* exactX = nullptr;  // eight positions when the cell is bent
  const float* exactY = nullptr;
};

constexpr float kLatticeLaneStep = 1.0f / kLatticeStep;

// The row of each build: plain C++, AVX2.
void RemapLatticeRowPlain(const LatticePlane& plane, const LatticePlaneSet& planes, int y);
void RemapLatticeRowAvx2(const LatticePlane& plane, const LatticePlaneSet& planes, int y);

namespace {

// Where one cell row's samples go: lanes [first, end) of the cell at
// column x, stored, or mixed by `weights` (one per stored lane) when not null.
struct LatticeCellTarget {
  int x, first, end;
  const uint8_t* weights;
};

// Emit: void(const LatticeLens&, const LatticeCellRow&, const LatticeCellTarget&),
// which samples one cell row and puts it into the row's planes.
template <typename Emit>
inline void RemapLatticeRowWith(const LatticePlane& plane, int y, Emit emit) {
  constexpr int kStep = kLatticeStep;
  const int r = y / kStep;
  const float t = static_cast<float>(y % kStep) * kLatticeLaneStep;
  const int cellRowOffset = (y % kStep) * kStep;
  for (uint32_t i = plane.rowRuns[y]; i < plane.rowRuns[y + 1]; ++i) {
    const LatticeRun& run = plane.runs[i];
    const LatticeLens& lens = plane.lenses[run.lens];
    const size_t rowA = static_cast<size_t>(r) * lens.columns;
    const float* xa = lens.x.data() + rowA;
    const float* ya = lens.y.data() + rowA;
    const float* xb = xa + lens.columns;
    const float* yb = ya + lens.columns;
    const int ra = std::min(r + 2, lens.rows - 2);  // two node rows down, 16 rows (measured best)
    const float* xc = lens.x.data() + static_cast<size_t>(ra) * lens.columns;
    const float* yc = lens.y.data() + static_cast<size_t>(ra) * lens.columns;
    const float* xd = xc + lens.columns;
    const float* yd = yc + lens.columns;
    auto nodeX = [&](int k) { return xa[k] + (xb[k] - xa[k]) * t; };
    auto nodeY = [&](int k) { return ya[k] + (yb[k] - ya[k]) * t; };
    const int32_t* exactCells = lens.exactCell.data() + rowA;
    const uint8_t* weights = run.weights >= 0 ? plane.weights.data() + run.weights : nullptr;
    const int kFirst = run.x0 / kStep, kLast = (run.x1 - 1) / kStep;
    float nx = nodeX(kFirst), ny = nodeY(kFirst);  // node k, carried along
    for (int k = kFirst; k <= kLast;) {
      const int x = k * kStep;
      LatticeCellRow cell;
      cell.x0 = nx;
      cell.y0 = ny;
      cell.x1 = nodeX(k + 1);
      cell.y1 = nodeY(k + 1);
      cell.aheadX = xc[k] + (xd[k] - xc[k]) * t;
      cell.aheadY = yc[k] + (yd[k] - yc[k]) * t;
      const int32_t exact = exactCells[k];
      cell.exactX = exact >= 0 ? lens.exactX.data() + exact + cellRowOffset : nullptr;
      cell.exactY = exact >= 0 ? lens.exactY.data() + exact + cellRowOffset : nullptr;
      const int first = std::max(run.x0, x) - x;
      const int end = std::min(run.x1, x + kStep) - x;
      emit(lens, cell, LatticeCellTarget{x, first, end, weights ? weights + (x + first - run.x0) : nullptr});
      nx = cell.x1;
      ny = cell.y1;
      ++k;
    }
  }
}

// Lanes [first, end) of `samples` into `row` (the destination row) at
// column x + first, plain or mixed.
inline void PutLanes(const uint8_t* samples, const LatticeCellTarget& target, uint8_t* row) {
  uint8_t* out = row + target.x + target.first;
  const int count = target.end - target.first;
  if (!target.weights) {
    std::memcpy(out, samples + target.first, count);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const int w = target.weights[i];
    out[i] = static_cast<uint8_t>((samples[target.first + i] * w + out[i] * (256 - w) + 128) >> 8);
  }
}

}  // namespace
}  // namespace kuvo::stitch
