#include "calibration/seam_warp.h"

#include <algorithm>
#include <numbers>

namespace kuvo {

namespace {

constexpr double kPi = std::numbers::pi;

// Where a segment's endpoint lies as angles: x across the 1920-pixel width
// (-pi .. pi), y as a polar angle counted from the bottom row.
SeamWarp::Line ToAngles(const PfSegment& s) {
  SeamWarp::Line l{};
  l.x1 = s.x1 * (kPi / 960) - kPi;
  l.y1 = kPi - s.y1 * (kPi / 960);
  l.x2 = s.x2 * (kPi / 960) - kPi;
  l.y2 = kPi - s.y2 * (kPi / 960);
  return l;
}

// Segments at the ends of the table may straddle the +-pi cut: the first one
// is pulled 2 pi lower, the last one 2 pi higher, so each is a straight line.
// The second endpoint of a target segment is used as it stands.
void Wrap(SeamWarp::Line* lines, int count, bool isSource) {
  const float w = float(int(1920 / count) * (kPi / 960));
  SeamWarp::Line& first = lines[0];
  if (first.x1 >= kPi - w) first.x1 -= 2 * kPi;
  if (isSource && first.x2 >= kPi - w) first.x2 -= 2 * kPi;
  SeamWarp::Line& last = lines[count - 1];
  if (last.x1 <= -w) last.x1 += 2 * kPi;
  if (isSource && last.x2 <= -w) last.x2 += 2 * kPi;
}

void FitLines(SeamWarp::Line* lines, int count) {
  for (int i = 0; i < count; ++i) {
    SeamWarp::Line& l = lines[i];
    l.slope = (l.x2 - l.x1) / (l.y2 - l.y1);
    l.icpt = l.x1 - l.slope * l.y1;
  }
}

// The per-vertex search assumes the lines are ordered by intercept; a pair
// out of order is pulled apart around its mean, each line still passing
// through its segment's first endpoint.
void OrderByIntercept(SeamWarp::Line* lines, int count) {
  auto refit = [](SeamWarp::Line& l, double icpt) {
    l.icpt = icpt;
    l.slope = (l.x1 - icpt) / l.y1;
    l.x2 = l.slope * l.y2 + icpt;
  };
  for (int i = 1; i < count; ++i) {
    if (lines[i].icpt < lines[i - 1].icpt) {
      const double mean = (lines[i].icpt + lines[i - 1].icpt) / 2;
      refit(lines[i], mean + 0.08);
      refit(lines[i - 1], mean - 0.08);
    }
  }
}

}  // namespace

void SeamWarp::Setup(const DoubleFisheyeCameraPara& para) {
  count_ = std::clamp(para.lPointNum, 0, kMaxSeamSegments);
  if (count_ == 0) return;
  for (int i = 0; i < count_; ++i) {
    target_[i] = ToAngles(para.mstPf1[i]);
    source_[i] = ToAngles(para.mstPf2[i]);
  }
  Wrap(target_, count_, false);
  Wrap(source_, count_, true);
  FitLines(target_, count_);
  FitLines(source_, count_);
  OrderByIntercept(target_, count_);
  OrderByIntercept(source_, count_);
}

void SeamWarp::Apply(double theta, double phi, double* thetaOut, double* phiOut) const {
  if (count_ <= 0) {
    *thetaOut = theta;
    *phiOut = phi;
    return;
  }
  int i = 0;
  while (i < count_ - 1 && !(target_[i].At(theta) <= phi && phi < target_[i + 1].At(theta))) ++i;
  const int j = i < count_ - 1 ? i + 1 : 0;
  double a = target_[i].At(theta);
  double b = target_[j].At(theta);
  const double ta = theta * source_[i].y1 / target_[i].y2;
  const double tb = theta * source_[j].y1 / target_[j].y2;
  double A = source_[i].At(ta);
  double B = source_[j].At(tb);
  if (i == count_ - 1) {
    // The pair that closes the circle: last segment and first one.
    if (phi < target_[0].At(theta)) {
      a -= 2 * kPi;
      A -= 2 * kPi;
    } else {
      b += 2 * kPi;
      B += 2 * kPi;
    }
  }
  double warped = ((B - A) * phi - B * a + A * b) / (b - a);
  *thetaOut = ((B - warped) * ta + (warped - A) * tb) / (B - A);
  if (warped >= kPi) warped -= 2 * kPi;
  *phiOut = warped;
}

int SeamWarp::Piece(double theta, double phi) const {
  if (count_ <= 0) return 0;
  int i = 0;
  while (i < count_ - 1 && !(target_[i].At(theta) <= phi && phi < target_[i + 1].At(theta))) ++i;
  if (i < count_ - 1) return i;
  return phi < target_[0].At(theta) ? i : i + 1;
}

}  // namespace kuvo
