// composite_texture.cpp: the squares' RGBA texture, composed from the two pictures
// while their rows are read, and uploaded.
#include "texture/composite_texture.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "texture/bmp_decoder.h"
#include "texture/box_filter.h"
#include "texture/file_reader.h"
#include "texture/pixel_convert.h"
#include "texture/texture_limits.h"
#include "texture/texture_size.h"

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

template <typename T>
std::unique_ptr<T[]> scratch(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Composes the texture into rgba from the colour picture's rows, then the alpha
// picture's, each as they come, scaling down where the texture is smaller than
// the colour picture. The alpha picture is laid over the colour picture's area
// from the bottom-left: its red byte is A where it reaches, A is 255 elsewhere.
class Composer {
 public:
  // False, rgba untouched, if the scratch cannot be allocated. Where storedBgr,
  // a scaled picture's colour rows come B,G,R (colorRow), as the filter's sums
  // do not mind the order until they are written.
  bool start(int colorWidth, int colorHeight, bool topRowFirst, bool storedBgr, int width, int height,
             unsigned char* rgba) {
    colorWidth_ = colorWidth, colorHeight_ = colorHeight, width_ = width, height_ = height;
    rgba_ = rgba;
    scaled_ = width != colorWidth || height != colorHeight;
    takesBgr_ = scaled_ && storedBgr;
    row_ = scratch<unsigned char>(static_cast<size_t>(colorWidth) * 3);
    if (!row_) return false;
    if (scaled_) {
      if (!filter_.start(colorWidth, colorHeight, 3, topRowFirst, width, height, rgba, 4, takesBgr_)) return false;
      // The filter writes R,G,B only; A is opaque until the alpha picture says otherwise.
      std::memset(rgba, 255, pixels() * 4);
    }
    return true;
  }

  // Room for one row of either picture, up to the colour picture's width.
  unsigned char* rowSpace() { return row_.get(); }

  // Whether colour rows come B,G,R as stored.
  bool takesBgr() const { return takesBgr_; }

  // Colour row y: rgb (B,G,R where takesBgr), or all black where rgb is null.
  void colorRow(int y, const unsigned char* rgb) {
    if (scaled_) {
      if (rgb) {
        filter_.addRow(rgb);
      } else {
        filter_.addUniformRow(0);
      }
      return;
    }
    unsigned char* out = rgba_ + static_cast<size_t>(y) * static_cast<size_t>(colorWidth_) * 4;
    if (rgb) {
      composeOpaqueRun(rgb, out, static_cast<size_t>(colorWidth_));
    } else {
      const unsigned char black[4] = {0, 0, 0, 255};
      for (int x = 0; x < colorWidth_; x++) std::memcpy(out + x * 4, black, 4);
    }
  }

  // Before the alpha picture's rows. False if the scratch cannot be allocated.
  bool startAlpha(int alphaWidth, int alphaHeight, bool topRowFirst) {
    alphaWidth_ = std::min(alphaWidth, colorWidth_);
    alphaHeight_ = alphaHeight;
    alphaTopRowFirst_ = topRowFirst;
    if (alphaWidth > colorWidth_) {
      // Rows wider than the colour picture's need their own room.
      row_ = scratch<unsigned char>(static_cast<size_t>(alphaWidth) * 3);
      if (!row_) return false;
    }
    if (!scaled_) return true;
    frame_ = scratch<unsigned char>(static_cast<size_t>(colorWidth_));
    if (!frame_ || !filter_.start(colorWidth_, colorHeight_, 1, topRowFirst, width_, height_, rgba_ + 3, 4))
      return false;
    // The rows the alpha picture does not reach, where they come first.
    if (topRowFirst) uncoveredRows();
    return true;
  }

  // Alpha row y: rgb, or all black where rgb is null.
  void alphaRow(int y, const unsigned char* rgb) {
    if (y >= colorHeight_) return;
    size_t reach = static_cast<size_t>(alphaWidth_);
    if (!scaled_) {
      unsigned char* out = rgba_ + static_cast<size_t>(y) * static_cast<size_t>(colorWidth_) * 4 + 3;
      for (size_t x = 0; x < reach; x++) out[x * 4] = rgb ? rgb[x * 3] : 0;
      return;
    }
    if (!rgb && alphaWidth_ == colorWidth_) {
      filter_.addUniformRow(0);
      return;
    }
    unsigned char* frame = frame_.get();
    for (size_t x = 0; x < reach; x++) frame[x] = rgb ? rgb[x * 3] : 0;
    std::memset(frame + reach, 255, static_cast<size_t>(colorWidth_) - reach);
    filter_.addRow(frame);
  }

  // After the alpha picture's last row.
  void finishAlpha() {
    if (scaled_ && !alphaTopRowFirst_) uncoveredRows();
  }

  // An alpha picture that could not be read after all: opaque throughout.
  void dropAlpha() {
    for (size_t i = 0; i < pixels(); i++) rgba_[i * 4 + 3] = 255;
  }

 private:
  size_t pixels() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }

  void uncoveredRows() {
    for (int y = alphaHeight_; y < colorHeight_; y++) filter_.addUniformRow(255);
  }

  int colorWidth_ = 0, colorHeight_ = 0, width_ = 0, height_ = 0;
  int alphaWidth_ = 0, alphaHeight_ = 0;
  bool alphaTopRowFirst_ = false;
  bool scaled_ = false, takesBgr_ = false;
  unsigned char* rgba_ = nullptr;
  std::unique_ptr<unsigned char[]> row_, frame_;
  BoxFilter filter_;
};

// The colour picture's rows into the composer, once the texture's size is
// chosen from the picture's and the limits; the texture's block is its own.
class ColorRows : public PictureRows {
 public:
  ColorRows(Composer& composer, const TextureLimits& limits) : composer_(composer), limits_(limits) {}
  bool begin(const PictureShape& shape) override {
    size_ = chooseTextureSize(shape.width, shape.height, limits_, glTakesRgbaTexture);
    rgba_.reset(static_cast<unsigned char*>(
        std::malloc(static_cast<size_t>(size_.width) * static_cast<size_t>(size_.height) * 4)));
    return rgba_ &&
           composer_.start(shape.width, shape.height, shape.topRowFirst, shape.storedBgr, size_.width,
                           size_.height, rgba_.get());
  }
  unsigned char* rowSpace(int) override { return composer_.rowSpace(); }
  void rowDone(int y) override { composer_.colorRow(y, composer_.rowSpace()); }
  void blackRow(int y) override { composer_.colorRow(y, nullptr); }
  bool storedRow(int y, const unsigned char* bgr) override {
    if (!composer_.takesBgr()) return false;
    composer_.colorRow(y, bgr);
    return true;
  }

  TextureSize size() const { return size_; }
  const unsigned char* rgba() const { return rgba_.get(); }

 private:
  struct Free {
    void operator()(unsigned char* block) const { std::free(block); }
  };
  Composer& composer_;
  TextureLimits limits_;
  TextureSize size_{0, 0};
  std::unique_ptr<unsigned char, Free> rgba_;
};

// The alpha picture's rows into the composer.
class AlphaRows : public PictureRows {
 public:
  explicit AlphaRows(Composer& composer) : composer_(composer) {}
  bool begin(const PictureShape& shape) override {
    return composer_.startAlpha(shape.width, shape.height, shape.topRowFirst);
  }
  unsigned char* rowSpace(int) override { return composer_.rowSpace(); }
  void rowDone(int y) override { composer_.alphaRow(y, composer_.rowSpace()); }
  void blackRow(int y) override { composer_.alphaRow(y, nullptr); }

 private:
  Composer& composer_;
};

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
  Composer composer;
  if (!composer.start(color.width, color.height, false, false, width, height, rgba)) return false;
  size_t colorRowBytes = static_cast<size_t>(color.width) * 3;
  for (int y = 0; y < color.height; y++) composer.colorRow(y, color.data + static_cast<size_t>(y) * colorRowBytes);
  if (!alpha) return true;
  if (!composer.startAlpha(alpha->width, alpha->height, false)) {
    composer.dropAlpha();
    return false;
  }
  size_t alphaRowBytes = static_cast<size_t>(alpha->width) * 3;
  for (int y = 0; y < alpha->height; y++) composer.alphaRow(y, alpha->data + static_cast<size_t>(y) * alphaRowBytes);
  composer.finishAlpha();
  return true;
}

GLuint makeCompositeTexture(const char* colorFile, const char* alphaFile, int screenSide) {
  // What does not open stays silent, as loadBitmapFile has it; a picture that
  // does not decode prints its one line.
  if (!colorFile || !fileOpensForReading(colorFile)) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // Scaled down where the GL cannot take the picture as it is (rather than left
  // white), or where the screen could not show all of it.
  Composer composer;
  ColorRows color(composer, limitToScreen(currentTextureLimits(), screenSide));
  if (!readBmpFileRows(colorFile, color)) {
    // Deleting the bound name rebinds texture 0, so the squares stay untextured.
    glDeleteTextures(1, &name);
    return 0;
  }
  if (alphaFile && fileOpensForReading(alphaFile)) {
    AlphaRows alpha(composer);
    if (readBmpFileRows(alphaFile, alpha)) {
      composer.finishAlpha();
    } else {
      composer.dropAlpha();
    }
  }
  TextureSize size = color.size();
  glTexImage2D(GL_TEXTURE_2D, 0, kRgbaInternalFormat, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               color.rgba());
  return name;
}
