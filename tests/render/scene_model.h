// An analytic model of the scene: which squares cover a pixel at a given time and
// the colour blending them in draw order gives, for comparison with rendered frames.
#pragma once

#include <array>
#include <functional>

using Rgba = std::array<double, 4>;  // each channel 0..1

// The texture as a function of texture coordinates (s, t), both 0..1, t = 0 at the bottom.
using TextureLookup = std::function<Rgba(double s, double t)>;

struct SceneModel {
  int viewportWidth;
  int viewportHeight;
  long long milliseconds;
  TextureLookup texture;  // empty: untextured, plain opaque white

  // Colour of pixel (x, y), counted from the bottom-left as glReadPixels counts.
  std::array<double, 3> colorAt(double x, double y) const;

  // True when the colour is the same a few pixels around, so rasteriser edge
  // rules and texture filtering cannot change the probe.
  bool stableAround(int x, int y, double margin = 3.0) const;

 private:
  // The colour, and in coverage bit i set where the i-th square drawn lies.
  std::array<double, 3> trace(double x, double y, unsigned* coverage) const;
};
