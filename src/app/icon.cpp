// The program's icon, drawn with a few samples per pixel so that small sizes stay smooth.
#include "app/icon.h"

#include <algorithm>
#include <cmath>

namespace {

struct Color {
  double r, g, b, a;  // 0..1, straight alpha
};

// Shapes in a unit tile, (0, 0) top left; each square given by its centre and half side.
struct Square {
  double x, y, half;
  Color color;
};

constexpr Color tileColor{0.5, 0.5, 0.5, 1.0};
constexpr double tileMargin = 0.03;
constexpr double tileCornerRadius = 0.16;
// Drawn in this order, each over the ones before, as the demo blends its squares.
constexpr Square squares[] = {
    {0.38, 0.38, 0.23, {0.90, 0.15, 0.15, 0.85}},
    {0.62, 0.45, 0.23, {0.15, 0.80, 0.20, 0.70}},
    {0.47, 0.63, 0.23, {0.15, 0.30, 0.95, 0.65}},
};
constexpr int samplesPerSide = 4;

bool insideTile(double x, double y) {
  double low = tileMargin + tileCornerRadius, high = 1 - tileMargin - tileCornerRadius;
  double dx = std::max({low - x, 0.0, x - high});
  double dy = std::max({low - y, 0.0, y - high});
  return dx * dx + dy * dy <= tileCornerRadius * tileCornerRadius;
}

// "over" for straight alpha.
Color over(const Color& top, const Color& under) {
  double a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto mix = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Color sample(double x, double y) {
  Color c{0, 0, 0, 0};
  if (!insideTile(x, y)) return c;
  c = tileColor;
  for (const Square& s : squares)
    if (std::fabs(x - s.x) <= s.half && std::fabs(y - s.y) <= s.half) c = over(s.color, c);
  return c;
}

uint32_t channel(double value) { return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

}  // namespace

std::vector<uint32_t> iconPixels(int size) {
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  const int n = samplesPerSide;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      // Average with alpha weighting, so transparent samples lend no colour to the edge.
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          Color c = sample((column + (sx + 0.5) / n) / size, (row + (sy + 0.5) / n) / size);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      uint32_t argb = 0;
      if (a > 0) argb = channel(a / (n * n)) << 24 | channel(r / a) << 16 | channel(g / a) << 8 | channel(b / a);
      pixels[static_cast<size_t>(row) * size + column] = argb;
    }
  }
  return pixels;
}
