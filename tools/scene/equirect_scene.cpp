/*
 * Builds the test scene pixel by pixel. Each pixel's centre becomes a direction that is coloured
 * by the sky or ground gradient, then overdrawn by grid lines and by any marker disc within 5
 * degrees; the names are stamped over everything with a small bitmap font. SampleEquirect reads
 * such a picture back bilinearly, wrapping in longitude and clamping in latitude, while ToVector
 * and ToDirection convert between directions and unit vectors.
 */
#include "tools/scene/equirect_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

namespace kuvo::scene {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

// 5 x 7 capitals, enough for the six direction names.
struct Glyph {
  char letter;
  const char* rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kFont) {
    if (g.letter == c) return &g;
  }
  return nullptr;
}

// at is the disc's centre; label is where the name is centred, 9 degrees below the horizon markers
// or 72 degrees towards the pole for UP and DOWN.
struct Marker {
  Direction at;
  uint8_t colour[3];
  const char* name;
  Direction label;  // centre of the name
};

// BACK sits at -pi to stay inside [-pi, pi); its disc still spans both picture edges because the
// marker test compares vectors, not longitudes.
const Marker kMarkers[] = {
    {{0, 0}, {220, 30, 30}, "FRONT", {0, -9 * kDeg}},
    {{kPi / 2, 0}, {30, 170, 40}, "RIGHT", {kPi / 2, -9 * kDeg}},
    {{-kPi, 0}, {20, 200, 210}, "BACK", {-kPi, -9 * kDeg}},
    {{-kPi / 2, 0}, {200, 40, 200}, "LEFT", {-kPi / 2, -9 * kDeg}},
    {{0, kPi / 2}, {240, 220, 20}, "UP", {0, 72 * kDeg}},
    {{0, -kPi / 2}, {250, 130, 0}, "DOWN", {0, -72 * kDeg}},
};

// Linear blend: t 0 gives a and t 1 gives b, so a latitude of 45 degrees gives t = 0.5.
void Mix(const uint8_t a[3], const uint8_t b[3], double t, uint8_t out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = uint8_t(std::lround(a[i] + (b[i] - a[i]) * t));
}

void Background(Direction d, uint8_t out[3]) {
  static constexpr uint8_t kHorizonSky[3] = {175, 205, 240};
  static constexpr uint8_t kZenith[3] = {35, 75, 165};
  static constexpr uint8_t kHorizonGround[3] = {130, 105, 70};
  static constexpr uint8_t kNadir[3] = {55, 85, 40};
  // The horizon row itself, latitude 0, takes the sky colour.
  if (d.lat >= 0) {
    Mix(kHorizonSky, kZenith, d.lat / (kPi / 2), out);
  } else {
    Mix(kHorizonGround, kNadir, -d.lat / (kPi / 2), out);
  }
}

// Distance, in pixels of a picture `width` wide, from angle a to the
// nearest multiple of 10 degrees.
double GridDistance(double a, int width) {
  const double step = 10 * kDeg;
  // The offset lies within plus or minus 5 degrees and is divided by radians per pixel. At W 1024,
  // one pixel covers 360/1024 degrees, so 11 degrees is 1 degree off the grid, about 2.8 pixels.
  const double off = a - std::round(a / step) * step;
  return std::fabs(off) / (2 * kPi / width);
}

double AngleBetween(const Vec3& a, const Vec3& b) {
  const double dot = a.front * b.front + a.right * b.right + a.up * b.up;
  // The clamp keeps acos defined when rounding pushes the dot product just past plus or minus 1.
  return std::acos(std::clamp(dot, -1.0, 1.0));
}

void DrawLabel(fixtures::RgbImage& img, const Marker& m) {
  const int W = img.width, H = img.height;
  // Font squares grow with the picture: W 1024 gives 4-pixel squares, and anything under 512 gives
  // 1.
  const int dot = std::max(1, W / 256);  // font pixel size
  const std::string_view text = m.name;
  // Each letter advances 6 squares (5 plus a gap), minus the trailing gap: FRONT at dot 4 is 5 *
  // 24 - 4 = 116 pixels.
  const int textWidth = int(text.size()) * 6 * dot - dot;
  const int cx = int(std::lround((m.label.lon + kPi) / (2 * kPi) * W));
  const int cy = int(std::lround((kPi / 2 - m.label.lat) / kPi * H));
  const int x0 = cx - textWidth / 2, y0 = cy - 7 * dot / 2;
  static constexpr uint8_t kInk[3] = {250, 250, 250};
  static constexpr uint8_t kShadow[3] = {20, 20, 20};
  // Pass 0 draws the shadow shifted down and right by a third of a square (at least 1 pixel); pass
  // 1 draws the ink unshifted on top.
  for (int pass = 0; pass < 2; ++pass) {
    const int shift = pass == 0 ? std::max(1, dot / 3) : 0;
    const uint8_t* colour = pass == 0 ? kShadow : kInk;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const Glyph* g = FindGlyph(text[i]);
      if (!g) continue;
      for (int gy = 0; gy < 7; ++gy) {
        for (int gx = 0; gx < 5; ++gx) {
          if (g->rows[gy][gx] != '#') continue;
          for (int py = 0; py < dot; ++py) {
            for (int px = 0; px < dot; ++px) {
              // Columns wrap, so a name centred at -pi is split across the two picture edges; rows
              // are only clipped.
              const int x = ((x0 + int(i) * 6 * dot + gx * dot + px + shift) % W + W) % W;
              const int y = y0 + gy * dot + py + shift;
              if (y < 0 || y >= H) continue;
              std::memcpy(img.At(x, y), colour, 3);
            }
          }
        }
      }
    }
  }
}

}  // namespace

Vec3 ToVector(Direction d) {
  // Latitude 0 gives (1, 0, 0) at longitude 0 and (0, 1, 0) at +pi/2.
  return {std::cos(d.lat) * std::cos(d.lon), std::cos(d.lat) * std::sin(d.lon), std::sin(d.lat)};
}

Direction ToDirection(const Vec3& v) {
  const double n = std::sqrt(v.front * v.front + v.right * v.right + v.up * v.up);
  // Dividing by the length lets vectors of any length give a direction; atan2 keeps the longitude
  // within [-pi, pi].
  return {std::atan2(v.right, v.front), std::asin(std::clamp(v.up / n, -1.0, 1.0))};
}

fixtures::RgbImage MakeEquirectScene(int width) {
  // A width of 1001 becomes 1000 x 500; anything under 16 becomes 16 x 8.
  const int W = std::max(16, width & ~1), H = W / 2;
  fixtures::RgbImage img(W, H);
  // Lines are 1 pixel wide up to W 1024 and widen with the picture beyond that: W 4096 gives a
  // half-width of 2, so lines are 4 pixels wide.
  const double line = std::max(1.0, W / 1024.0) / 2;  // half the grid line width
  for (int y = 0; y < H; ++y) {
    // Pixels are sampled at their centres, hence the 0.5.
    const double lat = kPi / 2 - (y + 0.5) * kPi / H;
    for (int x = 0; x < W; ++x) {
      const Direction d{-kPi + (x + 0.5) * 2 * kPi / W, lat};
      uint8_t* px = img.At(x, y);
      Background(d, px);
      // Longitude lines shrink towards the poles; keep them a constant
      // width in the picture so the grid stays legible everywhere.
      const bool horizon = std::fabs(lat) / (2 * kPi / W) < 2 * line;
      if (GridDistance(d.lon, W) < line || GridDistance(lat, W) < line || horizon) {
        static constexpr uint8_t kGrid[3] = {25, 25, 25};
        std::memcpy(px, kGrid, 3);
      }
      const Vec3 v = ToVector(d);
      for (const Marker& m : kMarkers) {
        // Markers overwrite the grid, and a later marker wins where discs overlap; near the poles
        // the 5-degree discs of UP and DOWN fill whole rows.
        if (AngleBetween(v, ToVector(m.at)) < 5 * kDeg) std::memcpy(px, m.colour, 3);
      }
    }
  }
  // Labels are drawn after all pixels so they stay on top of the grid and the markers.
  for (const Marker& m : kMarkers) DrawLabel(img, m);
  return img;
}

void SampleEquirect(const fixtures::RgbImage& scene, Direction d, double rgbOut[3]) {
  const int W = scene.width, H = scene.height;
  // The 0.5 shift matches pixel centres: at W 1024, longitude 0 gives u = 511.5, halfway between
  // columns 511 and 512.
  const double u = (d.lon + kPi) / (2 * kPi) * W - 0.5;
  // Above the first row's centre or below the last one's, the edge row is repeated rather than
  // wrapped.
  const double v = std::clamp((kPi / 2 - d.lat) / kPi * H - 0.5, 0.0, H - 1.0);
  const double fu = std::floor(u), fv = std::floor(v);
  // The double modulo maps a negative u (just above -pi) to the last column, and x1 wraps from W -
  // 1 back to 0.
  const int x0 = ((int(fu) % W) + W) % W, x1 = (x0 + 1) % W;
  const int y0 = int(fv), y1 = std::min(y0 + 1, H - 1);
  const double tx = u - fu, ty = v - fv;
  const uint8_t* a = scene.At(x0, y0);
  const uint8_t* b = scene.At(x1, y0);
  const uint8_t* c = scene.At(x0, y1);
  const uint8_t* e = scene.At(x1, y1);
  for (int i = 0; i < 3; ++i) {
    rgbOut[i] = (1 - ty) * ((1 - tx) * a[i] + tx * b[i]) + ty * ((1 - tx) * c[i] + tx * e[i]);
  }
}

}  // namespace kuvo::scene
