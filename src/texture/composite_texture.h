// composite_texture.h: builds the squares' RGBA texture from a colour BMP and
// an alpha BMP (opacity taken from its red channel).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "texture/opengl.h"

#include "texture/bmp_decoder.h"
#include "texture/rgb_image.h"
#include "texture/texture_size.h"

// Guarded load: null fileName, or a file fopen cannot open, gives null with
// no message of any kind; otherwise returns readBmpFile(fileName), which
// prints one line to stderr if the file does not decode.
RgbImage* loadBitmapFile(const char* fileName, uint64_t maxPixels = kWholePictureBudget);

// Fills rgba with color.width * color.height pixels of 4 bytes R,G,B,A, rows
// tightly packed, bottom row first (the same row order as RgbImage); the
// caller owns rgba. R,G,B come from color. A is the red byte of the alpha
// pixel at the same (x, y) counted from the bottom-left. Where alpha is null,
// or smaller than color so that it has no pixel at (x, y), A is 255.
void composeRgba(const RgbImage& color, const RgbImage* alpha, unsigned char* rgba);

// composeRgba's picture area-averaged down to width x height (each at most the
// colour picture's, at least 1) into rgba, which holds width * height pixels;
// the full-size composition is never held. False, rgba untouched, if the few
// rows of scratch cannot be allocated.
bool composeScaledRgba(const RgbImage& color, const RgbImage* alpha, int width, int height,
                       unsigned char* rgba);

// The squares' texture in memory: width x height pixels of 4 bytes R,G,B,A, rows
// tightly packed, bottom row first. No block (0 x 0) where there is no texture.
struct TextureImage {
  int width = 0;
  int height = 0;
  std::unique_ptr<unsigned char[]> rgba;
};

// Builds the texture from colorFile then alphaFile a piece of a file at a time: at the
// colour picture's size, or area-averaged down to the largest the limits allow where
// the picture is larger. A reads the alpha picture's red byte laid over the colour
// picture from the bottom-left, and is 255 where it does not reach. No GL here.
class TextureBuild {
 public:
  TextureBuild();
  ~TextureBuild();
  // Starts on the two files; a colour file that does not open leaves no texture, silently.
  void start(const char* colorFile, const char* alphaFile, const TextureLimits& limits);
  // Reads the next piece; false once the texture is built, or known not to be.
  bool step();
  // The texture once step() said false: empty if the colour picture did not load.
  TextureImage take();

 private:
  void startAlpha();
  enum class Phase { color, alpha, built, done };
  struct Parts;
  std::unique_ptr<Parts> parts_;
  Phase phase_ = Phase::done;
  std::string alphaFile_;
  bool hasAlpha_ = false;
};

// TextureBuild from start to end.
TextureImage buildTextureImage(const char* colorFile, const char* alphaFile, const TextureLimits& limits);

// What the GL takes, asked of it and of its proxy texture, for a texture no larger than
// a screen whose shorter side is screenSide pixels can show (texture_size.h; 0 if not
// known). Needs a current GL context.
TextureLimits sceneTextureLimits(int screenSide);

// A linear-filtered GL_TEXTURE_2D made from image, left bound; 0, and nothing bound
// anew, for an empty image. Needs a current GL context.
GLuint uploadTexture(const TextureImage& image);

// uploadTexture(buildTextureImage(... sceneTextureLimits(screenSide))): the texture at
// once, as the program builds it in pieces. Needs a current GL context.
GLuint makeCompositeTexture(const char* colorFile, const char* alphaFile, int screenSide);
