// Each square is the z = 0 unit quad under rotate(angle, 1,1,1) * rotate(90, axis);
// a pixel's scene point is solved back to quad coordinates (u, v) in -1..1.
#include "render/scene_model.h"

#include <cmath>

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

constexpr double background = 0.5;

// The matrix glRotatef builds, axis normalised.
Matrix3 rotation(double degrees, double x, double y, double z) {
  double length = std::sqrt(x * x + y * y + z * z);
  x /= length, y /= length, z /= length;
  double radians = degrees * M_PI / 180.0;
  double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
  return {{{x * x * k + c, x * y * k - z * s, x * z * k + y * s},
           {y * x * k + z * s, y * y * k + c, y * z * k - x * s},
           {x * z * k - y * s, y * z * k + x * s, z * z * k + c}}};
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 result{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) result[i][j] += a[i][k] * b[k][j];
  return result;
}

}  // namespace

std::array<double, 3> SceneModel::trace(double x, double y, unsigned* coverage) const {
  // The shorter side spans -1..1.
  double w = viewportWidth, h = viewportHeight;
  double halfX = w < h ? 1.0 : w / h;
  double halfY = w < h ? h / w : 1.0;
  double sceneX = -halfX + 2 * halfX * (x + 0.5) / w;
  double sceneY = -halfY + 2 * halfY * (y + 0.5) / h;

  // One degree per 60 ms, exact in double however long the run: the program's float
  // angle is within a hundred-thousandth of a degree of it.
  double angle = static_cast<double>(milliseconds) / 60.0;
  Matrix3 turn = rotation(angle, 1, 1, 1);
  const double axes[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};

  std::array<double, 3> color{background, background, background};
  *coverage = 0;
  for (int square = 0; square < 3; ++square) {
    const auto& axis = axes[square];
    Matrix3 m = multiply(turn, rotation(90, axis[0], axis[1], axis[2]));
    double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    if (std::fabs(det) < 1e-9) continue;  // seen edge-on
    double u = (sceneX * m[1][1] - m[0][1] * sceneY) / det;
    double v = (m[0][0] * sceneY - m[1][0] * sceneX) / det;
    if (std::fabs(u) > 1 || std::fabs(v) > 1) continue;
    *coverage |= 1u << square;
    Rgba texel = texture ? texture((u + 1) / 2, (v + 1) / 2) : Rgba{1, 1, 1, 1};
    for (int c = 0; c < 3; ++c) color[c] = texel[c] * texel[3] + color[c] * (1 - texel[3]);
  }
  return color;
}

std::array<double, 3> SceneModel::colorAt(double x, double y) const {
  unsigned coverage;
  return trace(x, y, &coverage);
}

// Coverage counts as well as colour: near a square's edge the texture wraps, and the
// filter blends in texels from the opposite side even where the picture is transparent.
bool SceneModel::stableAround(int x, int y, double margin) const {
  unsigned centreCoverage;
  auto centre = trace(x, y, &centreCoverage);
  for (double dx : {-margin, 0.0, margin})
    for (double dy : {-margin, 0.0, margin}) {
      unsigned coverage;
      auto near = trace(x + dx, y + dy, &coverage);
      if (coverage != centreCoverage) return false;
      for (int c = 0; c < 3; ++c)
        if (std::fabs(near[c] - centre[c]) > 1e-9) return false;
    }
  return true;
}
