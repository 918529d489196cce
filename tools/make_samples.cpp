// make_samples.cpp: writes the demo's pictures 1024.bmp (colour) and
// 1024a.bmp (alpha in the red channel) into the folder given as argument.
//
// Texel coordinates below count x from the left and y from the bottom.
// Colour: gradient R = x/4, G = y/4, B = 255 - (x+y)/8, with
//   128x128 corner patches: bottom-left red, bottom-right green,
//   top-left blue, top-right white, and a black "F" that shows any flip.
// Alpha: opaque (255) except two half-transparent bands (128) across the
//   whole width and two fully transparent holes (0).
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_writer.h"

namespace {

constexpr int kSize = 1024;
constexpr int kPatch = 128;

struct Box {
  int x0, y0, x1, y1;  // half-open: x0 <= x < x1, y0 <= y < y1
  bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The "F": a stem with a top arm and a shorter middle arm, both pointing right.
constexpr Box kStem{320, 256, 416, 768};
constexpr Box kTopArm{320, 672, 704, 768};
constexpr Box kMiddleArm{320, 464, 608, 560};

constexpr Box kLowerBand{0, 160, kSize, 224};
constexpr Box kUpperBand{0, 800, kSize, 864};
constexpr int kHoleRadius = 64;
constexpr int kHoleY = 512;
constexpr int kLeftHoleX = 192;
constexpr int kRightHoleX = 832;

struct Rgb {
  unsigned char r, g, b;
};

Rgb colorAt(int x, int y) {
  bool left = x < kPatch, right = x >= kSize - kPatch;
  bool bottom = y < kPatch, top = y >= kSize - kPatch;
  if (left && bottom) return {255, 0, 0};
  if (right && bottom) return {0, 255, 0};
  if (left && top) return {0, 0, 255};
  if (right && top) return {255, 255, 255};
  if (kStem.holds(x, y) || kTopArm.holds(x, y) || kMiddleArm.holds(x, y)) return {0, 0, 0};
  return {static_cast<unsigned char>(x / 4), static_cast<unsigned char>(y / 4),
          static_cast<unsigned char>(255 - (x + y) / 8)};
}

bool inHole(int x, int y, int centreX) {
  int dx = x - centreX, dy = y - kHoleY;
  return dx * dx + dy * dy < kHoleRadius * kHoleRadius;
}

unsigned char alphaAt(int x, int y) {
  if (inHole(x, y, kLeftHoleX) || inHole(x, y, kRightHoleX)) return 0;
  if (kLowerBand.holds(x, y) || kUpperBand.holds(x, y)) return 128;
  return 255;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples OUTPUT_FOLDER\n");
    return 2;
  }
  std::vector<unsigned char> color(kSize * kSize * 3), alpha(kSize * kSize * 3);
  for (int y = 0; y < kSize; y++) {
    for (int x = 0; x < kSize; x++) {
      size_t at = (static_cast<size_t>(y) * kSize + x) * 3;  // bottom row first
      Rgb c = colorAt(x, y);
      color[at] = c.r, color[at + 1] = c.g, color[at + 2] = c.b;
      // Only red carries the opacity; green and blue hold its complement so
      // that reading the wrong channel shows at once.
      unsigned char a = alphaAt(x, y);
      alpha[at] = a, alpha[at + 1] = alpha[at + 2] = static_cast<unsigned char>(255 - a);
    }
  }
  std::string folder = argv[1];
  RgbImage colorImage{kSize, kSize, color.data()};
  RgbImage alphaImage{kSize, kSize, alpha.data()};
  std::string colorPath = folder + "/1024.bmp", alphaPath = folder + "/1024a.bmp";
  if (!writeBmp24(colorPath.c_str(), colorImage)) {
    std::fprintf(stderr, "make_samples: cannot write %s\n", colorPath.c_str());
    return 1;
  }
  if (!writeBmp24(alphaPath.c_str(), alphaImage)) {
    std::fprintf(stderr, "make_samples: cannot write %s\n", alphaPath.c_str());
    return 1;
  }
  return 0;
}
