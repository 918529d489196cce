// composite_texture.cpp: loads the two pictures and uploads them as one RGBA texture.
#include "texture/composite_texture.h"

#include <cstddef>
#include <cstdlib>

#include "texture/bmp_decoder.h"
#include "texture/file_reader.h"
#include "texture/pixel_runs.h"

RgbImage* loadBitmapFile(const char* fileName) {
  if (!fileName) return nullptr;
  // The existence test of fopen(fileName, "r"), but one that cannot hang
  // on a FIFO: what does not open stays silent, the rest goes to the loader.
  if (!fileOpensForReading(fileName)) return nullptr;
  return readBmpFile(fileName);
}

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
  // Different sizes: pair pixels by (x, y) where alpha has them, opaque elsewhere.
  size_t alphaWidth = static_cast<size_t>(alpha->width);
  size_t alphaHeight = static_cast<size_t>(alpha->height);
  size_t paired = width < alphaWidth ? width : alphaWidth;
  for (size_t y = 0; y < height; y++) {
    const unsigned char* colorRow = color.data + y * width * 3;
    unsigned char* rgbaRow = rgba + y * width * 4;
    if (y < alphaHeight) {
      composeRun(colorRow, alpha->data + y * alphaWidth * 3, rgbaRow, paired);
      composeOpaqueRun(colorRow + paired * 3, rgbaRow + paired * 4, width - paired);
    } else {
      composeOpaqueRun(colorRow, rgbaRow, width);
    }
  }
}

GLuint makeCompositeTexture(const char* colorFile, const char* alphaFile) {
  RgbImage* color = loadBitmapFile(colorFile);
  RgbImage* alpha = loadBitmapFile(alphaFile);
  GLuint name = 0;
  if (color) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    size_t stagingBytes = static_cast<size_t>(color->width) * static_cast<size_t>(color->height) * 4;
    unsigned char* staging = static_cast<unsigned char*>(std::malloc(stagingBytes));
    if (staging) {
      composeRgba(*color, alpha, staging);
      // Internal format 4: the classic component count, which GL reads as RGBA.
      glTexImage2D(GL_TEXTURE_2D, 0, 4, color->width, color->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, staging);
      std::free(staging);
    } else {
      // Deleting the bound name rebinds texture 0, so the squares stay untextured.
      glDeleteTextures(1, &name);
      name = 0;
    }
    freeRgbImage(color);
  }
  freeRgbImage(alpha);
  return name;
}
