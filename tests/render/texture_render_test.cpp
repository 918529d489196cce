// The textured scene: test pictures go through makeCompositeTexture onto the real
// app's squares, and frames are probed against the model sampling the same picture.
#include "render/gl_harness.h"
#include "texture/texture_loader.h"

#include "bmp_writer.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int pictureSize = 256;  // a texel is about a pixel on screen, so filtering stays local
constexpr int window = 640;

struct Rgb {
  unsigned char r, g, b;
};

// Quadrants of distinct colours: any flip or quarter turn of the picture shows.
Rgb quadrantColor(int x, int y) {
  bool right = x >= pictureSize / 2, top = y >= pictureSize / 2;
  if (!right && !top) return {230, 30, 30};
  if (right && !top) return {30, 200, 40};
  if (!right && top) return {40, 60, 220};
  return {240, 220, 20};
}

// Fills a width x height picture by calling colorOf(x, y), y counted from the bottom row.
template <typename ColorOf>
RgbImage makePicture(std::vector<unsigned char>& pixels, int width, int height, ColorOf colorOf) {
  pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgb c = colorOf(x, y);
      unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  return RgbImage{width, height, pixels.data()};
}

// A scratch folder holding the bitmaps, made the working directory while it lives.
class PictureFolder {
 public:
  PictureFolder() {
    char name[] = "/tmp/tumble-pictures-XXXXXX";
    path = mkdtemp(name);
    previous = getcwd(nullptr, 0);
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~PictureFolder() {
    EXPECT_EQ(chdir(previous), 0);
    free(previous);
    std::error_code error;
    std::filesystem::remove_all(path, error);
    EXPECT_FALSE(error) << path << ": " << error.message();
  }
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;

  template <typename ColorOf>
  void write(const char* fileName, ColorOf colorOf, int width = pictureSize, int height = pictureSize) {
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(writeBmp24(fileName, makePicture(pixels, width, height, colorOf)));
  }

 private:
  std::string path;
  char* previous;
};

// The test picture as the model samples it, with opacity alphaAt(x, y) of its texel.
template <typename AlphaAt>
TextureLookup lookupWith(AlphaAt alphaAt, bool mirrorS = false, bool mirrorT = false) {
  return [=](double s, double t) {
    if (mirrorS) s = 1 - s;
    if (mirrorT) t = 1 - t;
    int x = std::min(pictureSize - 1, static_cast<int>(s * pictureSize));
    int y = std::min(pictureSize - 1, static_cast<int>(t * pictureSize));
    Rgb c = quadrantColor(x, y);
    return Rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, alphaAt(x, y)};
  };
}

TextureLookup lookup(double alpha, bool mirrorS = false, bool mirrorT = false) {
  return lookupWith([=](int, int) { return alpha; }, mirrorS, mirrorT);
}

int screenSide() { return std::min(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)); }

// Builds the texture from the folder's files into the app, as its start-up does.
GLuint buildTexture() {
  DemoApp& app = testApp();
  app.texture = makeCompositeTexture("1024.bmp", "1024a.bmp", screenSide());
  return app.texture;
}

// Probes where the frame disagrees with a model: a wrong model must be caught.
int disagreements(const std::vector<unsigned char>& frame, const SceneModel& model) {
  int count = 0;
  for (int y = 4; y < model.viewportHeight; y += 8)
    for (int x = 4; x < model.viewportWidth; x += 8) {
      if (!model.stableAround(x, y)) continue;
      auto expected = model.colorAt(x, y);
      const unsigned char* seen = &frame[(y * model.viewportWidth + x) * 3];
      for (int c = 0; c < 3; ++c)
        if (std::fabs(expected[c] * 255 - seen[c]) > 10) {
          ++count;
          break;
        }
    }
  return count;
}

const long long times[] = {0, 1500, 6000, 13000};

// Upright on the front face and mirrored from behind: the frame matches the model,
// and a model with the picture flipped either way does not.
TEST(TextureRender, OpaquePictureLandsUprightAndMirroredFromBehind) {
  PictureFolder folder;
  folder.write("1024.bmp", quadrantColor);
  folder.write("1024a.bmp", [](int, int) { return Rgb{255, 0, 0}; });
  GLuint texture = buildTexture();
  ASSERT_NE(texture, 0u);
  resizeWindow(window, window);
  for (long long ms : times) {
    auto frame = renderFrame(ms, window, window);
    EXPECT_GT(expectFrameMatches(frame, {window, window, ms, lookup(1)}), 100);
    EXPECT_GT(disagreements(frame, {window, window, ms, lookup(1, true, false)}), 20) << ms;
    EXPECT_GT(disagreements(frame, {window, window, ms, lookup(1, false, true)}), 20) << ms;
  }
  glDeleteTextures(1, &texture);
}

// The texture is filtered linearly: a 16x16 picture, black on the left and white on
// the right, magnified to 40 pixels a texel on the square that faces the viewer at
// 0 ms, shows a ramp of greys across the edge (and a second one at the square's sides,
// where repeat wrapping puts black beside white). Nearest filtering gives only pure
// black and pure white, so any grey from a tenth to nine tenths is the filter's; about
// 0.8 of a texel of each ramp falls in that range, and half of one ramp is asked for.
TEST(TextureRender, MagnifiedEdgeShowsTheGreysOfLinearFiltering) {
  constexpr int side = 16;
  PictureFolder folder;
  folder.write(
      "1024.bmp",
      [](int x, int) {
        return x < side / 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
      },
      side, side);
  GLuint texture = buildTexture();
  ASSERT_NE(texture, 0u);
  resizeWindow(window, window);
  auto frame = renderFrame(0, window, window);
  int black = 0, white = 0, grey = 0;
  for (size_t i = 0; i < frame.size(); i += 3) {
    black += frame[i] < 26;
    white += frame[i] > 229;
    grey += frame[i] >= 26 && frame[i] <= 229;
  }
  constexpr int texelPixels = window / side;
  EXPECT_GT(black, window * texelPixels * 4) << "the black half is missing";
  EXPECT_GT(white, window * texelPixels * 4) << "the white half is missing";
  EXPECT_GT(grey, window * texelPixels * 0.8 / 2) << "a hard edge: the texture is not filtered linearly";
  glDeleteTextures(1, &texture);
}

// Opacity comes from the alpha picture's red channel alone, so red 0 with full green
// and blue is fully transparent: only the grey background shows.
TEST(TextureRender, AlphaWithoutRedShowsOnlyTheBackground) {
  PictureFolder folder;
  folder.write("1024.bmp", quadrantColor);
  folder.write("1024a.bmp", [](int, int) { return Rgb{0, 255, 255}; });
  GLuint texture = buildTexture();
  resizeWindow(window, window);
  auto frame = renderFrame(6000, window, window);
  for (size_t i = 0; i < frame.size(); ++i)
    ASSERT_NEAR(frame[i], 128, 1) << "pixel " << i / 3 % window << ", " << i / 3 / window;
  glDeleteTextures(1, &texture);
}

// Half alpha: each square is blended over the background and the squares before it,
// in draw order, as src * a + dst * (1 - a).
TEST(TextureRender, HalfAlphaBlendsTheLayersInDrawOrder) {
  PictureFolder folder;
  folder.write("1024.bmp", quadrantColor);
  folder.write("1024a.bmp", [](int, int) { return Rgb{128, 0, 0}; });
  GLuint texture = buildTexture();
  resizeWindow(window, window);
  for (long long ms : times) {
    auto frame = renderFrame(ms, window, window);
    EXPECT_GT(expectFrameMatches(frame, {window, window, ms, lookup(128 / 255.0)}), 100);
  }
  glDeleteTextures(1, &texture);
}

// Without the alpha picture the colour picture is drawn fully opaque.
TEST(TextureRender, MissingAlphaPictureGivesAnOpaqueTexture) {
  PictureFolder folder;
  folder.write("1024.bmp", quadrantColor);
  GLuint texture = buildTexture();
  ASSERT_NE(texture, 0u);
  resizeWindow(window, window);
  for (long long ms : times)
    EXPECT_GT(expectFrameMatches(renderFrame(ms, window, window), {window, window, ms, lookup(1)}), 100);
  glDeleteTextures(1, &texture);
}

// An alpha picture of another size pairs pixels by position: texel (x, y) takes the
// opacity of alpha pixel (x, y) where the alpha picture has one, and is opaque elsewhere.
TEST(TextureRender, AlphaOfAnotherSizePairsPixelsByPosition) {
  struct Case {
    const char* name;
    int width, height;
  };
  // Transparent left of x = 96, opaque right of it; the smaller one has no pixels
  // above y = 100, the larger one's extra pixels lie outside the colour picture.
  for (Case alphaSize : {Case{"smaller", 200, 100}, Case{"larger", 300, 400}}) {
    PictureFolder folder;
    folder.write("1024.bmp", quadrantColor);
    folder.write(
        "1024a.bmp",
        [](int x, int) {
          return Rgb{static_cast<unsigned char>(x < 96 ? 0 : 255), 0, 0};
        },
        alphaSize.width, alphaSize.height);
    GLuint texture = buildTexture();
    ASSERT_NE(texture, 0u);
    resizeWindow(window, window);
    auto alphaAt = [=](int x, int y) {
      return x < 96 && x < alphaSize.width && y < alphaSize.height ? 0.0 : 1.0;
    };
    for (long long ms : times)
      EXPECT_GT(
          expectFrameMatches(renderFrame(ms, window, window), {window, window, ms, lookupWith(alphaAt)}), 100)
          << alphaSize.name << " alpha picture at " << ms << " ms";
    glDeleteTextures(1, &texture);
  }
}

// Without the colour picture no texture is made, also when the alpha picture is
// there, and the squares are plain white.
TEST(TextureRender, MissingColorPictureLeavesWhiteSquares) {
  for (bool alphaPresent : {false, true}) {
    PictureFolder folder;
    if (alphaPresent) folder.write("1024a.bmp", quadrantColor);
    EXPECT_EQ(buildTexture(), 0u);
    resizeWindow(window, window);
    EXPECT_GT(expectFrameMatches(renderFrame(6000, window, window), {window, window, 6000, {}}), 100)
        << (alphaPresent ? "with" : "without") << " 1024a.bmp";
  }
}

}  // namespace
