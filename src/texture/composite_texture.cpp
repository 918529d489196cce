// composite_texture.cpp: the squares' RGBA texture, composed from the two pictures
// while their rows are read, and uploaded.
#include "texture/composite_texture.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "texture/bmp_decoder.h"
#include "texture/box_filter.h"
#include "texture/checked_size.h"
#include "texture/file_reader.h"
#include "texture/pixel_convert.h"
#include "texture/texture_limits.h"
#include "texture/texture_size.h"

RgbImage* loadBitmapFile(const char* fileName, uint64_t maxPixels) {
  if (!fileName) return nullptr;
  // The existence test of fopen(fileName, "r"), but one that cannot hang
  // on a FIFO: what does not open stays silent, the rest goes to the loader.
  if (!fileOpensForReading(fileName)) return nullptr;
  return readBmpFile(fileName, maxPixels);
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
  // False, rgba untouched, if the scratch cannot be allocated.
  bool start(int colorWidth, int colorHeight, bool topRowFirst, int width, int height, unsigned char* rgba) {
    colorWidth_ = colorWidth, colorHeight_ = colorHeight, width_ = width, height_ = height;
    rgba_ = rgba;
    scaled_ = width != colorWidth || height != colorHeight;
    row_ = scratch<unsigned char>(static_cast<size_t>(colorWidth) * 3);
    if (!row_) return false;
    if (scaled_) {
      if (!filter_.start(colorWidth, colorHeight, 3, topRowFirst, width, height, rgba, 4)) return false;
      // The filter writes R,G,B only; A is opaque until the alpha picture says otherwise.
      std::memset(rgba, 255, pixels() * 4);
    }
    return true;
  }

  // Room for one row of either picture, up to the colour picture's width.
  unsigned char* rowSpace() { return row_.get(); }

  // Colour row y: rgb, or all black where rgb is null.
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
  bool scaled_ = false;
  unsigned char* rgba_ = nullptr;
  std::unique_ptr<unsigned char[]> row_, frame_;
  BoxFilter filter_;
};

// The colour picture's rows into the composer, once the texture's size is chosen
// from the picture's and the limits; the texture's block is its own.
class ColorRows : public PictureRows {
 public:
  ColorRows(Composer& composer, const TextureLimits& limits) : composer_(composer), limits_(limits) {}
  const char* begin(const PictureShape& shape) override {
    TextureSize size = fitTextureSize(shape.width, shape.height, limits_);
    size_t bytes = 0;
    if (!multiplySize(static_cast<uint64_t>(size.width), static_cast<uint64_t>(size.height), 4, &bytes))
      return "texture too large for this system";
    image_.rgba.reset(new (std::nothrow) unsigned char[bytes]);
    if (!image_.rgba ||
        !composer_.start(shape.width, shape.height, shape.topRowFirst, size.width, size.height, image_.rgba.get()))
      return "out of memory";
    image_.width = size.width;
    image_.height = size.height;
    return nullptr;
  }
  unsigned char* rowSpace(int) override { return composer_.rowSpace(); }
  void rowDone(int y) override { composer_.colorRow(y, composer_.rowSpace()); }
  void blackRow(int y) override { composer_.colorRow(y, nullptr); }

  // The texture, now the caller's.
  TextureImage take() { return std::move(image_); }

 private:
  Composer& composer_;
  TextureLimits limits_;
  TextureImage image_;
};

// The alpha picture's rows into the composer.
class AlphaRows : public PictureRows {
 public:
  explicit AlphaRows(Composer& composer) : composer_(composer) {}
  const char* begin(const PictureShape& shape) override {
    return composer_.startAlpha(shape.width, shape.height, shape.topRowFirst) ? nullptr : "out of memory";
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
  if (!composer.start(color.width, color.height, false, width, height, rgba)) return false;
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

struct TextureBuild::Parts {
  Composer composer;
  std::unique_ptr<ColorRows> color;
  std::unique_ptr<AlphaRows> alpha;
  BmpReading reading;
};

TextureBuild::TextureBuild() = default;
TextureBuild::~TextureBuild() = default;

void TextureBuild::start(const char* colorFile, const char* alphaFile, const TextureLimits& limits) {
  parts_.reset(new Parts);
  phase_ = Phase::done;
  alphaFile_ = alphaFile ? alphaFile : "";
  hasAlpha_ = alphaFile != nullptr;
  // What does not open stays silent, as loadBitmapFile has it; a picture that does
  // not decode prints its one line.
  if (!colorFile || !fileOpensForReading(colorFile)) return;
  parts_->color.reset(new ColorRows(parts_->composer, limits));
  if (parts_->reading.startFile(colorFile, *parts_->color)) phase_ = Phase::color;
}

bool TextureBuild::step() {
  switch (phase_) {
    case Phase::color:
      if (!parts_->reading.step()) startAlpha();
      break;
    case Phase::alpha:
      if (!parts_->reading.step()) {
        parts_->composer.finishAlpha();
        phase_ = Phase::built;
      }
      break;
    case Phase::built:
    case Phase::done:
      break;
  }
  return phase_ == Phase::color || phase_ == Phase::alpha;
}

void TextureBuild::startAlpha() {
  phase_ = Phase::built;
  if (!hasAlpha_ || !fileOpensForReading(alphaFile_.c_str())) return;
  parts_->alpha.reset(new AlphaRows(parts_->composer));
  if (parts_->reading.startFile(alphaFile_.c_str(), *parts_->alpha)) {
    phase_ = Phase::alpha;
  } else {
    parts_->composer.dropAlpha();
  }
}

TextureImage TextureBuild::take() {
  TextureImage image;
  if (phase_ == Phase::built) image = parts_->color->take();
  parts_.reset();
  phase_ = Phase::done;
  return image;
}

TextureImage buildTextureImage(const char* colorFile, const char* alphaFile, const TextureLimits& limits) {
  TextureBuild build;
  build.start(colorFile, alphaFile, limits);
  while (build.step()) {
  }
  return build.take();
}

TextureLimits sceneTextureLimits(int screenSide) {
  TextureLimits limits = limitToScreen(currentTextureLimits(), screenSide);
  // GL_MAX_TEXTURE_SIZE is only a bound: the proxy says whether a square this large
  // is taken, and then so is any texture within it.
  limits.maxSize = chooseTextureSize(limits.maxSize, limits.maxSize, limits, glTakesRgbaTexture).width;
  return limits;
}

GLuint uploadTexture(const TextureImage& image) {
  if (!image.rgba) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, kRgbaInternalFormat, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.get());
  return name;
}

GLuint makeCompositeTexture(const char* colorFile, const char* alphaFile, int screenSide) {
  return uploadTexture(buildTextureImage(colorFile, alphaFile, sceneTextureLimits(screenSide)));
}
