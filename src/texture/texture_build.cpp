// texture_build.cpp: the squares' RGBA texture, composed from the two pictures a strip
// of rows at a time while their rows are read.
#include "texture/texture_build.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "texture/box_filter.h"
#include "texture/checked_size.h"
#include "texture/file_reader.h"
#include "texture/pixel_convert.h"

RgbImage* loadBitmapFile(const char* fileName, uint64_t maxPixels) {
  if (!fileName) return nullptr;
  // The existence test of fopen(fileName, "r"), but one that cannot hang on a FIFO:
  // what does not open stays silent, the rest goes to the loader.
  if (!fileOpensForReading(fileName)) return nullptr;
  return readBmpFile(fileName, maxPixels);
}

namespace {

// A strip holds about this much of the texture: small beside the texture, large
// enough that handing one on costs little.
constexpr size_t kStripBytes = 256 * 1024;

template <typename T>
std::unique_ptr<T[]> scratch(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Composes the texture: first the alpha picture's red bytes into one byte a texel,
// then the colour picture's rows into strips of R,G,B,A, each handed on with its A
// once its last row is done. The alpha picture is laid over the colour picture's
// area from the bottom-left; A is 255 where it does not reach.
class Composer {
 public:
  explicit Composer(TextureBuild::Sink& sink) : sink_(sink) {}

  // Before either picture's rows. False if the scratch cannot be allocated.
  bool start(int colorWidth, int colorHeight, bool topRowFirst, int width, int height) {
    colorWidth_ = colorWidth, colorHeight_ = colorHeight, width_ = width, height_ = height;
    colorTopRowFirst_ = topRowFirst;
    scaled_ = width != colorWidth || height != colorHeight;
    rowBytes_ = static_cast<size_t>(width) * 4;
    stripRows_ = std::max(1, static_cast<int>(kStripBytes / rowBytes_));
    row_ = scratch<unsigned char>(static_cast<size_t>(colorWidth) * 3);
    spare_ = scratch<unsigned char>(rowBytes_);
    return row_ && spare_;
  }

  // Room for one row of either picture, up to the widest of the two.
  unsigned char* rowSpace() { return row_.get(); }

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
    size_t texels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    plane_ = scratch<unsigned char>(texels);
    if (!plane_) return false;
    std::memset(plane_.get(), 255, texels);
    if (!scaled_) return true;
    frame_ = scratch<unsigned char>(static_cast<size_t>(colorWidth_));
    unsigned char* plane = plane_.get();
    size_t width = static_cast<size_t>(width_);
    if (!frame_ || !filter_.start(colorWidth_, colorHeight_, 1, topRowFirst, width_, height_,
                                  [plane, width](int y) { return plane + static_cast<size_t>(y) * width; }, 1))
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
      unsigned char* out = plane_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_);
      for (size_t x = 0; x < reach; x++) out[x] = rgb ? rgb[x * 3] : 0;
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
  void dropAlpha() { plane_.reset(); }

  // Before the colour picture's rows. False if the scratch cannot be allocated.
  bool startColor() {
    if (!scaled_) return true;
    return filter_.start(colorWidth_, colorHeight_, 3, colorTopRowFirst_, width_, height_,
                         [this](int y) { return placeRow(y); }, 4);
  }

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
    unsigned char* out = placeRow(y);
    if (rgb) {
      composeOpaqueRun(rgb, out, static_cast<size_t>(colorWidth_));
    } else {
      std::memset(out, 0, rowBytes_);
    }
  }

  // After the colour picture's last row: the last strip is handed on.
  void finishColor() {
    if (strip_.rgba) handOn();
  }

  // False if a strip could not be allocated: the texture is not whole.
  bool whole() const { return whole_; }

 private:
  // Where texture row y goes: in the strip being filled, or in a new one once y is
  // past it, the finished one handed on first. Rows come in the colour picture's order.
  unsigned char* placeRow(int y) {
    int first = y / stripRows_ * stripRows_;
    if (strip_.rgba && strip_.y != first) handOn();
    if (!strip_.rgba) {
      strip_.y = first;
      strip_.rows = std::min(stripRows_, height_ - first);
      strip_.rgba = scratch<unsigned char>(static_cast<size_t>(strip_.rows) * rowBytes_);
      if (!strip_.rgba) {
        // Written somewhere, and the texture given up.
        whole_ = false;
        return spare_.get();
      }
    }
    return strip_.rgba.get() + static_cast<size_t>(y - first) * rowBytes_;
  }

  void handOn() {
    const unsigned char* plane = plane_ ? plane_.get() + static_cast<size_t>(strip_.y) * width_ : nullptr;
    unsigned char* alpha = strip_.rgba.get() + 3;
    for (size_t i = 0, n = static_cast<size_t>(strip_.rows) * width_; i < n; i++) alpha[i * 4] = plane ? plane[i] : 255;
    sink_.strip(std::move(strip_));
    strip_ = TextureStrip();
  }

  void uncoveredRows() {
    for (int y = alphaHeight_; y < colorHeight_; y++) filter_.addUniformRow(255);
  }

  TextureBuild::Sink& sink_;
  int colorWidth_ = 0, colorHeight_ = 0, width_ = 0, height_ = 0;
  int alphaWidth_ = 0, alphaHeight_ = 0;
  bool colorTopRowFirst_ = false, alphaTopRowFirst_ = false;
  bool scaled_ = false, whole_ = true;
  size_t rowBytes_ = 0;
  int stripRows_ = 1;
  std::unique_ptr<unsigned char[]> row_, frame_, plane_, spare_;
  TextureStrip strip_;
  BoxFilter filter_;
};

// The colour picture's rows into the composer, once the texture's size is chosen
// from the picture's and the limits.
class ColorRows : public PictureRows {
 public:
  ColorRows(Composer& composer, TextureBuild::Sink& sink, const TextureLimits& limits)
      : composer_(composer), sink_(sink), limits_(limits) {}
  const char* begin(const PictureShape& shape) override {
    TextureSize size = fitTextureSize(shape.width, shape.height, limits_);
    size_t bytes = 0;
    if (!multiplySize(static_cast<uint64_t>(size.width), static_cast<uint64_t>(size.height), 4, &bytes))
      return "texture too large for this system";
    if (!composer_.start(shape.width, shape.height, shape.topRowFirst, size.width, size.height))
      return "out of memory";
    sink_.size(size.width, size.height);
    return nullptr;
  }
  unsigned char* rowSpace(int) override { return composer_.rowSpace(); }
  void rowDone(int y) override { composer_.colorRow(y, composer_.rowSpace()); }
  void blackRow(int y) override { composer_.colorRow(y, nullptr); }

 private:
  Composer& composer_;
  TextureBuild::Sink& sink_;
  TextureLimits limits_;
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

struct TextureBuild::Parts {
  Parts(Sink& sink, const TextureLimits& limits) : composer(sink), color(composer, sink, limits), alpha(composer) {}
  enum class Phase { alpha, color, done };
  Composer composer;
  ColorRows color;
  AlphaRows alpha;
  BmpReading colorReading, alphaReading;
  Phase phase = Phase::done;
  bool built = false;
};

TextureBuild::TextureBuild() = default;
TextureBuild::~TextureBuild() = default;

void TextureBuild::start(const char* colorFile, const char* alphaFile, const TextureLimits& limits, Sink& sink) {
  parts_.reset(new Parts(sink, limits));
  // What does not open stays silent, as loadBitmapFile has it; a picture that does
  // not decode prints its one line.
  if (!colorFile || !fileOpensForReading(colorFile)) return;
  if (!parts_->colorReading.startFile(colorFile, parts_->color)) return;
  if (!alphaFile || !fileOpensForReading(alphaFile)) {
    parts_->phase = Parts::Phase::color;
  } else if (parts_->alphaReading.startFile(alphaFile, parts_->alpha)) {
    parts_->phase = Parts::Phase::alpha;
  } else {
    parts_->composer.dropAlpha();
    parts_->phase = Parts::Phase::color;
  }
  if (parts_->phase == Parts::Phase::color && !parts_->composer.startColor()) parts_->phase = Parts::Phase::done;
}

bool TextureBuild::step() {
  if (!parts_) return false;
  switch (parts_->phase) {
    case Parts::Phase::alpha:
      if (!parts_->alphaReading.step()) {
        parts_->composer.finishAlpha();
        parts_->phase = parts_->composer.startColor() ? Parts::Phase::color : Parts::Phase::done;
      }
      break;
    case Parts::Phase::color:
      if (!parts_->colorReading.step()) {
        parts_->composer.finishColor();
        parts_->built = parts_->composer.whole();
        parts_->phase = Parts::Phase::done;
      }
      break;
    case Parts::Phase::done:
      break;
  }
  return parts_->phase != Parts::Phase::done;
}

bool TextureBuild::built() const { return parts_ && parts_->built; }
