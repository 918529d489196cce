// sample_pictures_test.cpp: the generated 1024.bmp and 1024a.bmp decode and
// show their landmarks where the README and the rendering tests expect them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "whole_picture.h"

namespace {

const std::string kSamplesDir = TUMBLE_SAMPLES_DIR;

// Texel (x from the left, y from the bottom) as 0xRRGGBB.
uint32_t texel(const RgbImage& image, int x, int y) {
  const unsigned char* p = image.data + (static_cast<size_t>(y) * image.width + x) * 3;
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

TEST(SamplePictures, ColourLandmarks) {
  RgbImage* color = readBmpFile((kSamplesDir + "/1024.bmp").c_str());
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->width, 1024);
  EXPECT_EQ(color->height, 1024);
  const struct {
    const char* what;
    int x, y;
    uint32_t rgb;
  } probes[] = {
      {"bottom-left patch", 64, 64, 0xFF0000}, {"bottom-right patch", 960, 64, 0x00FF00},
      {"top-left patch", 64, 960, 0x0000FF},   {"top-right patch", 960, 960, 0xFFFFFF},
      {"F stem", 368, 300, 0x000000},          {"F top arm", 650, 720, 0x000000},
      {"F middle arm", 580, 512, 0x000000},    {"beside the middle arm", 650, 512, 0xA2806E},
      {"gradient", 512, 128, 0x8020AF},        {"gradient near bottom-left patch", 128, 0, 0x2000EF},
  };
  for (const auto& probe : probes) {
    EXPECT_EQ(texel(*color, probe.x, probe.y), probe.rgb) << probe.what;
  }
  freeRgbImage(color);
}

TEST(SamplePictures, AlphaLandmarks) {
  RgbImage* alpha = readBmpFile((kSamplesDir + "/1024a.bmp").c_str());
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->width, 1024);
  EXPECT_EQ(alpha->height, 1024);
  // Opacity is the red byte; green and blue hold 255 minus it.
  const struct {
    const char* what;
    int x, y;
    unsigned red;
  } probes[] = {
      {"left hole", 192, 512, 0},    {"right hole", 832, 512, 0},
      {"lower band", 512, 192, 128}, {"upper band", 100, 830, 128},
      {"corner patch", 64, 64, 255}, {"F", 368, 300, 255},
      {"centre", 512, 400, 255},     {"just outside a hole", 192, 580, 255},
  };
  for (const auto& probe : probes) {
    EXPECT_EQ(texel(*alpha, probe.x, probe.y), probe.red << 16 | (255 - probe.red) << 8 | (255 - probe.red))
        << probe.what;
  }
  freeRgbImage(alpha);
}

}  // namespace
