// Pictures the GL cannot take as they are, through the real texture path: the
// texture's size read back from the GL, and the drawn squares probed for the picture.
// The old-GL suite needs Mesa told to be one (ctest's texture_limits_old_gl_test does):
//   MESA_GL_VERSION_OVERRIDE=1.5 MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two
#include "render/gl_harness.h"
#include "texture/texture_loader.h"

#include "bmp_writer.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

constexpr int window = 640;
constexpr int decoderLimit = 32768;  // the widest picture the decoder reads

struct Rgb {
  unsigned char r, g, b;
};

// Quadrants of distinct colours, by the fraction of the picture's sides.
Rgb quadrantColor(double s, double t) {
  if (s < 0.5) return t < 0.5 ? Rgb{230, 30, 30} : Rgb{40, 60, 220};
  return t < 0.5 ? Rgb{30, 200, 40} : Rgb{240, 220, 20};
}

// Transparent in the left quarter, so a texture whose alpha slid against its
// colour, or lost it, shows.
double opacity(double s) { return s < 0.25 ? 0 : 1; }

// Writes a width x height picture and its alpha picture, bottom row first or, as
// top-down files, top row first; both land on texel boundaries at every size the
// tests scale to, so the model's sharp edges hold.
void writePictures(const std::string& colorPath, const std::string& alphaPath, int width, int height,
                   bool topDown) {
  std::vector<uint32_t> color, alpha;  // 0xRRGGBB, in the order the file stores them
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      int y = topDown ? height - 1 - row : row;
      double s = static_cast<double>(x) / width, t = static_cast<double>(y) / height;
      Rgb c = quadrantColor(s, t);
      color.push_back(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
      alpha.push_back(opacity(s) == 0 ? 0 : 0xFF0000);
    }
  for (auto [path, values] : {std::pair{colorPath, &color}, std::pair{alphaPath, &alpha}}) {
    BmpLayout layout = bmpLayout(40, width, topDown ? -height : height, 24);
    layout.pixels = packRows(width, height, 24, *values);
    std::vector<unsigned char> file = buildBmp(layout);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    EXPECT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
    std::fclose(out);
  }
}

TextureLookup pictureLookup() {
  return [](double s, double t) {
    Rgb c = quadrantColor(s, t);
    return Rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, opacity(s)};
  };
}

int maxTextureSize() {
  testApp();
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

bool glLacksNonPowerOfTwo() {
  testApp();
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  std::string names = " " + std::string(extensions ? extensions : "") + " ";
  return version && std::strncmp(version, "1.", 2) == 0 &&
         names.find(" GL_ARB_texture_non_power_of_two ") == std::string::npos;
}

struct LimitCase {
  const char* name;
  int width, height;
  int textureWidth, textureHeight;
  int screenSide = decoderLimit;  // the screen's shorter side: by default none holds the texture back
  bool topDown = false;
};

// Builds the texture from a width x height picture pair and checks the size the GL
// holds, then that the squares show the picture at several angles.
void expectShownAt(const LimitCase& c) {
  SCOPED_TRACE(c.name);
  // Named by process, as both ctest runs of this binary may go at once.
  std::string stem = testing::TempDir() + "tumble_limits_" + std::to_string(getpid());
  std::string colorPath = stem + ".bmp", alphaPath = stem + "a.bmp";
  writePictures(colorPath, alphaPath, c.width, c.height, c.topDown);
  DemoApp& app = testApp();
  GLuint texture = app.texture = makeCompositeTexture(colorPath.c_str(), alphaPath.c_str(), c.screenSide);
  std::remove(colorPath.c_str());
  std::remove(alphaPath.c_str());
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(width, c.textureWidth);
  EXPECT_EQ(height, c.textureHeight);
  resizeWindow(window, window);
  for (long long ms : {0LL, 1500LL, 6000LL, 13000LL})
    EXPECT_GT(expectFrameMatches(renderFrame(ms, window, window), {window, window, ms, pictureLookup()}), 100)
        << "at " << ms << " ms";
  glDeleteTextures(1, &texture);
}

// Pictures a quarter wider and twice as wide as the largest texture: the texture is
// the largest, the height scaled by the same ratio. A picture with sides that are no
// powers of two keeps its size where the GL takes such sides.
TEST(TextureLimits, PicturesTheGlCannotTakeAreScaledDown) {
  int maxSize = maxTextureSize();
  if (2 * maxSize > decoderLimit) GTEST_SKIP() << "the GL takes every picture the decoder reads";
  for (LimitCase c : {LimitCase{"a quarter too wide", maxSize / 4 * 5, 400, maxSize, 320},
                      LimitCase{"twice too wide", 2 * maxSize, 400, maxSize, 200},
                      LimitCase{"sides no powers of two", 1000, 600, 1000, 600}})
    expectShownAt(c);
}

// The texture is no larger than the screen can show: its sides at most the power of
// two at or above the screen's shorter side, the picture's ratio kept; a picture
// within that keeps its size.
TEST(TextureLimits, PicturesLargerThanTheScreenCanShowAreScaledDown) {
  for (LimitCase c : {LimitCase{"wider than 2048 on a screen 1280 high", 4000, 1000, 2048, 512, 1280},
                      LimitCase{"taller than 1024 on a screen 1024 high", 500, 2000, 256, 1024, 1024},
                      LimitCase{"2048 on a screen 1280 high", 2048, 800, 2048, 800, 1280},
                      LimitCase{"top-down, wider than 2048", 4000, 1000, 2048, 512, 1280, true},
                      LimitCase{"top-down, three times the largest", 6144, 3000, 2048, 1000, 1280, true}})
    expectShownAt(c);
}

// Without non-power-of-two textures each side goes down to a power of two, and
// both are halved together while one is still too long (32768 x 256 to 16384 x 128
// where the largest texture is 16384).
TEST(TextureLimitsOldGl, SidesGoDownToPowersOfTwo) {
  if (!glLacksNonPowerOfTwo()) GTEST_SKIP() << "needs a GL before 2.0 without non-power-of-two textures";
  int maxSize = maxTextureSize();
  if (2 * maxSize > decoderLimit) GTEST_SKIP() << "the GL takes every picture the decoder reads";
  for (LimitCase c : {LimitCase{"sides no powers of two", 1000, 600, 512, 512},
                      LimitCase{"twice too wide as well", 2 * maxSize, 400, maxSize, 128}})
    expectShownAt(c);
}

}  // namespace
