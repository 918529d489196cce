// composite_texture.cpp: loads the two pictures and uploads them as one RGBA texture.
#include "texture/composite_texture.h"

#include <cstddef>
#include <cstdlib>

#include "texture/bmp_decoder.h"
#include "texture/file_reader.h"
#include "texture/box_filter.h"
#include "texture/texture_size.h"
#include "texture/pixel_runs.h"
#include "texture/texture_limits.h"

RgbImage* loadBitmapFile(const char* fileName) {
  if (!fileName) return nullptr;
  // The existence test of fopen(fileName, "r"), but one that cannot hang
  // on a FIFO: what does not open stays silent, the rest goes to the loader.
  if (!fileOpensForReading(fileName)) return nullptr;
  return readBmpFile(fileName);
}

namespace {

// Row y of the composition: pixel x pairs with alpha pixel (x, y) where the alpha
// picture has one, and is opaque elsewhere.
void composeRow(const RgbImage& color, const RgbImage* alpha, int y, unsigned char* rgbaRow) {
  size_t width = static_cast<size_t>(color.width);
  const unsigned char* colorRow = color.data + static_cast<size_t>(y) * width * 3;
  size_t paired = 0;
  if (alpha && y < alpha->height) {
    size_t alphaWidth = static_cast<size_t>(alpha->width);
    paired = width < alphaWidth ? width : alphaWidth;
    composeRun(colorRow, alpha->data + static_cast<size_t>(y) * alphaWidth * 3, rgbaRow, paired);
  }
  composeOpaqueRun(colorRow + paired * 3, rgbaRow + paired * 4, width - paired);
}

}  // namespace

void composeRgba(const RgbImage& color, const RgbImage* alpha, unsigned char* rgba) {
  size_t width = static_cast<size_t>(color.width);
  size_t height = static_cast<size_t>(color.height);
  if (!alpha) {
    composeOpaqueRun(color.data, rgba, width * height);
    return;
  }
  if (alpha->width == color.width && alpha->height == color.height) {
    composeRun(color.data, alpha->data, rgba, width * height);
    return;
  }
  for (int y = 0; y < color.height; y++)
    composeRow(color, alpha, y, rgba + static_cast<size_t>(y) * width * 4);
}

bool composeScaledRgba(const RgbImage& color, const RgbImage* alpha, int width, int height,
                       unsigned char* rgba) {
  auto rowOf = [&](int y, unsigned char* rgbaRow) { composeRow(color, alpha, y, rgbaRow); };
  return boxScaleRgba(color.width, color.height, rowOf, width, height, rgba);
}

GLuint makeCompositeTexture(const char* colorFile, const char* alphaFile, int screenSide) {
  RgbImage* color = loadBitmapFile(colorFile);
  RgbImage* alpha = loadBitmapFile(alphaFile);
  GLuint name = 0;
  if (color) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Scaled down where the GL cannot take the picture as it is (rather than left
    // white), or where the screen could not show all of it.
    TextureLimits limits = limitToScreen(currentTextureLimits(), screenSide);
    TextureSize size = chooseTextureSize(color->width, color->height, limits, glTakesRgbaTexture);
    bool scaled = size.width != color->width || size.height != color->height;
    size_t stagingBytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4;
    unsigned char* staging = static_cast<unsigned char*>(std::malloc(stagingBytes));
    bool composed = staging != nullptr;
    if (composed && scaled) {
      composed = composeScaledRgba(*color, alpha, size.width, size.height, staging);
    } else if (composed) {
      composeRgba(*color, alpha, staging);
    }
    if (composed) {
      glTexImage2D(GL_TEXTURE_2D, 0, kRgbaInternalFormat, size.width, size.height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, staging);
    } else {
      // Deleting the bound name rebinds texture 0, so the squares stay untextured.
      glDeleteTextures(1, &name);
      name = 0;
    }
    std::free(staging);
    freeRgbImage(color);
  }
  freeRgbImage(alpha);
  return name;
}
