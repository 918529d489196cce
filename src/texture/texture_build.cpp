// texture_build.cpp: the squares' RGBA texture, composed from the two pictures a strip
// of rows at a time while their rows are read.
#include "texture/texture_build.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <new>
#include <utility>

#include "texture/bmp_decoder.h"
#include "texture/box_filter.h"
#include "texture/checked_size.h"
#include "texture/file_reader.h"
#include "texture/pixel_convert.h"
#include "texture/read_failure.h"

namespace {

// A strip holds about this much of the texture: small beside the texture, large
// enough that handing one on costs little.
constexpr size_t kStripBytes = 256 * 1024;

// Runs work and adds the milliseconds it took to *ms.
template <typename Work>
auto timed(double* ms, Work work) {
  auto start = std::chrono::steady_clock::now();
  struct Adds {
    ~Adds() {
      *ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    double* ms;
    std::chrono::steady_clock::time_point start;
  } adds{ms, start};
  return work();
}

// The sink, with the time spent in it (waiting for the GL's thread, say) kept apart.
struct TimedSink : TextureBuild::Sink {
  explicit TimedSink(TextureBuild::Sink& to) : to(to) {}
  void size(int width, int height) override {
    timed(&ms, [&] { to.size(width, height); });
  }
  void strip(TextureStrip strip) override {
    timed(&ms, [&] { to.strip(std::move(strip)); });
  }
  TextureBuild::Sink& to;
  double ms = 0;
};

// Memory asked for while rows come, throwing std::bad_alloc if it cannot be had: the
// build ends where TextureBuild catches it.
std::unique_ptr<unsigned char[]> rowMemory(size_t bytes) {
  return std::unique_ptr<unsigned char[]>(new unsigned char[bytes]);
}

// Composes the texture from the two pictures' rows, both bottom row first: the colour
// rows into strips of R,G,B,A, each handed on once its last row is done, with its A
// from the alpha picture's rows for the same texture rows, read only as far as that
// strip needs. The alpha picture is laid over the colour picture's area from the
// bottom-left; A is 255 where it does not reach.
class Composer {
 public:
  // moreAlpha reads the next piece of the alpha picture, false once there is no more.
  Composer(TextureBuild::Sink& sink, std::function<bool()> moreAlpha)
      : sink_(sink), moreAlpha_(std::move(moreAlpha)) {}

  // Before either picture's rows. False if the scratch cannot be allocated.
  bool start(int colorWidth, int colorHeight, int width, int height) {
    colorWidth_ = colorWidth, colorHeight_ = colorHeight, width_ = width, height_ = height;
    scaled_ = width != colorWidth || height != colorHeight;
    rowBytes_ = static_cast<size_t>(width) * 4;
    stripRows_ = std::max(1, static_cast<int>(kStripBytes / rowBytes_));
    colorRow_ = scratch<unsigned char>(static_cast<size_t>(colorWidth) * 3);
    return colorRow_ != nullptr;
  }

  // Room for one row of each picture.
  unsigned char* colorSpace() { return colorRow_.get(); }
  unsigned char* alphaSpace() { return alphaRow_.get(); }

  // Before the alpha picture's rows. False if the scratch cannot be allocated.
  bool startAlpha(int alphaWidth, int alphaHeight) {
    alphaWidth_ = std::min(alphaWidth, colorWidth_);
    alphaHeight_ = alphaHeight;
    alphaRow_ = scratch<unsigned char>(static_cast<size_t>(alphaWidth) * 3);
    if (!alphaRow_) return false;
    alphaReading_ = true;
    if (!scaled_) return true;
    frame_ = scratch<unsigned char>(static_cast<size_t>(colorWidth_));
    return frame_ && alphaFilter_.start(colorWidth_, colorHeight_, 1, false, width_, height_,
                                        [this](int y) { return alphaPlace(y); }, 1);
  }

  // Alpha row y: 3-byte pixels with their red at byte redAt (0 for R,G,B, 2 for B,G,R as
  // stored), or all black where pixels is null.
  void alphaRow(int y, const unsigned char* pixels, int redAt) {
    if (y >= colorHeight_) return;
    if (scaled_ && !pixels && alphaWidth_ == colorWidth_) {
      alphaFilter_.addUniformRow(0);
      return;
    }
    // As large as the texture, the row is its A; else it is averaged down with the rest.
    unsigned char* out = scaled_ ? frame_.get() : alphaPlace(y);
    size_t reach = static_cast<size_t>(alphaWidth_);
    if (pixels) {
      pickChannel(pixels, redAt, out, reach);
    } else {
      std::memset(out, 0, reach);
    }
    std::memset(out + reach, 255, static_cast<size_t>(colorWidth_) - reach);
    if (scaled_) alphaFilter_.addRow(out);
  }

  // An alpha picture that could not be read after all: opaque throughout.
  void dropAlpha() {
    alphaReading_ = false;
    alphaKnown_ = false;
    alphaRows_.clear();
  }

  // Before the colour picture's rows. False if the scratch cannot be allocated. Where
  // storedBgr, a scaled picture's colour rows come B,G,R (takesBgr), as the filter's
  // sums do not mind the order until they are written.
  bool startColor(bool storedBgr) {
    takesBgr_ = scaled_ && storedBgr;
    if (!scaled_) return true;
    return colorFilter_.start(colorWidth_, colorHeight_, 3, false, width_, height_,
                              [this](int y) { return placeRow(y); }, 4, takesBgr_);
  }

  // Whether colour rows come B,G,R as stored.
  bool takesBgr() const { return takesBgr_; }

  // Whether the texture is smaller than the colour picture: both pictures averaged down.
  bool scaled() const { return scaled_; }

  // Colour row y: rgb (B,G,R where takesBgr), or all black where rgb is null.
  void colorRow(int y, const unsigned char* rgb) {
    if (scaled_) {
      if (rgb) {
        colorFilter_.addRow(rgb);
      } else {
        colorFilter_.addUniformRow(0);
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

 private:
  // Where texture row y goes: in the strip being filled, or in a new one once y is
  // past it, the finished one handed on first.
  unsigned char* placeRow(int y) {
    int first = y / stripRows_ * stripRows_;
    if (strip_.rgba && strip_.y != first) handOn();
    if (!strip_.rgba) {
      strip_.y = first;
      strip_.rows = std::min(stripRows_, height_ - first);
      strip_.rgba = rowMemory(static_cast<size_t>(strip_.rows) * rowBytes_);
    }
    return strip_.rgba.get() + static_cast<size_t>(y - first) * rowBytes_;
  }

  // Where the A of texture row y goes: a row of its own, kept until its strip is handed on.
  unsigned char* alphaPlace(int) {
    alphaRows_.push_back(rowMemory(static_cast<size_t>(width_)));
    return alphaRows_.back().get();
  }

  // The alpha picture read until the A of the rows below end is known, or it ends.
  void readAlphaTo(int end) {
    while (alphaReading_ && alphaFirst_ + static_cast<int>(alphaRows_.size()) < end) {
      if (moreAlpha_()) continue;
      alphaReading_ = false;
      // The rows the alpha picture does not reach, over them.
      if (scaled_)
        for (int y = alphaHeight_; y < colorHeight_; y++) alphaFilter_.addUniformRow(255);
    }
  }

  void handOn() {
    int end = strip_.y + strip_.rows;
    if (alphaKnown_) readAlphaTo(end);
    unsigned char* out = strip_.rgba.get() + 3;
    for (int y = strip_.y; y < end; y++) {
      size_t kept = static_cast<size_t>(y - alphaFirst_);
      const unsigned char* alpha = alphaKnown_ && y >= alphaFirst_ && kept < alphaRows_.size()
                                       ? alphaRows_[kept].get()
                                       : nullptr;
      for (int x = 0; x < width_; x++, out += 4) *out = alpha ? alpha[x] : 255;
    }
    while (!alphaRows_.empty() && alphaFirst_ < end) {
      alphaRows_.pop_front();
      alphaFirst_++;
    }
    sink_.strip(std::move(strip_));
    strip_ = TextureStrip();
  }

  TextureBuild::Sink& sink_;
  std::function<bool()> moreAlpha_;
  int colorWidth_ = 0, colorHeight_ = 0, width_ = 0, height_ = 0;
  int alphaWidth_ = 0, alphaHeight_ = 0;
  bool scaled_ = false, takesBgr_ = false;
  bool alphaKnown_ = true;     // false where the alpha picture was dropped: opaque
  bool alphaReading_ = false;  // rows of the alpha picture still to come
  size_t rowBytes_ = 0;
  int stripRows_ = 1;
  std::unique_ptr<unsigned char[]> colorRow_, alphaRow_, frame_;
  // The A of texture rows alphaFirst_ onwards, as far as the alpha picture is read.
  std::deque<std::unique_ptr<unsigned char[]>> alphaRows_;
  int alphaFirst_ = 0;
  TextureStrip strip_;
  BoxFilter colorFilter_, alphaFilter_;
};

PictureFacts factsOf(const PictureShape& shape, bool averagedDown) {
  PictureFacts facts;
  facts.read = true;
  facts.width = shape.width, facts.height = shape.height;
  facts.bitCount = shape.bitCount, facts.coding = shape.coding;
  facts.averagedDown = averagedDown;
  return facts;
}

// The colour picture's rows into the composer, once the texture's size is chosen
// from the picture's and the limits.
class ColorRows : public PictureRows {
 public:
  ColorRows(Composer& composer, TextureBuild::Sink& sink, const TextureLimits& limits, BuildFacts& facts)
      : composer_(composer), sink_(sink), limits_(limits), facts_(facts) {}
  const char* begin(const PictureShape& shape) override {
    TextureSize size = fitTextureSize(shape.width, shape.height, limits_);
    size_t bytes = 0;
    if (!multiplySize(static_cast<uint64_t>(size.width), static_cast<uint64_t>(size.height), 4, &bytes))
      return "texture too large for this system";
    if (!composer_.start(shape.width, shape.height, size.width, size.height)) return kOutOfMemory;
    facts_.color = factsOf(shape, composer_.scaled());
    facts_.textureWidth = size.width, facts_.textureHeight = size.height;
    sink_.size(size.width, size.height);
    storedBgr_ = shape.storedBgr;
    return nullptr;
  }
  unsigned char* rowSpace(int) override { return composer_.colorSpace(); }
  void rowDone(int y) override { composer_.colorRow(y, composer_.colorSpace()); }
  void blackRow(int y) override { composer_.colorRow(y, nullptr); }
  bool storedRow(int y, const unsigned char* bgr) override {
    if (!composer_.takesBgr()) return false;
    composer_.colorRow(y, bgr);
    return true;
  }

  bool storedBgr() const { return storedBgr_; }

 private:
  Composer& composer_;
  TextureBuild::Sink& sink_;
  TextureLimits limits_;
  BuildFacts& facts_;
  bool storedBgr_ = false;
};

// The alpha picture's rows into the composer.
class AlphaRows : public PictureRows {
 public:
  AlphaRows(Composer& composer, BuildFacts& facts) : composer_(composer), facts_(facts) {}
  const char* begin(const PictureShape& shape) override {
    facts_.alpha = factsOf(shape, composer_.scaled());
    return composer_.startAlpha(shape.width, shape.height) ? nullptr : kOutOfMemory;
  }
  unsigned char* rowSpace(int) override { return composer_.alphaSpace(); }
  void rowDone(int y) override { composer_.alphaRow(y, composer_.alphaSpace(), 0); }
  void blackRow(int y) override { composer_.alphaRow(y, nullptr, 0); }
  // Only the red is wanted: taken from the row as stored, the row is never turned to R,G,B.
  bool storedRow(int y, const unsigned char* bgr) override {
    composer_.alphaRow(y, bgr, 2);
    return true;
  }

 private:
  Composer& composer_;
  BuildFacts& facts_;
};

}  // namespace

struct TextureBuild::Parts {
  Parts(Sink& sink, const TextureLimits& limits, const char* colorFile, const char* alphaFile)
      : timedSink(sink),
        composer(timedSink, [this] { return timed(&alphaStepMs, [this] { return readAlpha(); }); }),
        color(composer, timedSink, limits, facts),
        alpha(composer, facts),
        colorFile(colorFile),
        alphaFile(alphaFile) {}
  // The alpha picture's next piece, while which it is the file being read.
  bool readAlpha() {
    reading = alphaFile;
    bool more = alphaReading.step();
    reading = colorFile;
    return more;
  }
  // The time each picture took: the colour picture's steps hold the alpha picture's and
  // the sink's, which are taken out of it.
  void tellTimes() {
    facts.color.readMs = colorMs - alphaStepMs - timedSink.ms;
    if (facts.alpha.read) facts.alpha.readMs = alphaStartMs + alphaStepMs;
  }
  TimedSink timedSink;
  BuildFacts facts;
  double colorMs = 0, alphaStartMs = 0, alphaStepMs = 0;
  Composer composer;
  ColorRows color;
  AlphaRows alpha;
  BmpReading colorReading, alphaReading;
  const char* colorFile;
  const char* alphaFile;
  const char* reading = colorFile;  // the file being read, named if memory runs out
  bool started = false, built = false;
};

TextureBuild::TextureBuild() = default;
TextureBuild::~TextureBuild() = default;

// Where memory runs out anywhere beneath work (a strip, a row kept, a queue's room,
// the decoder's own), the build ends there with no texture: what was made of it is
// let go, and the file being read says so in its one line.
template <typename Work>
void TextureBuild::whileMemoryLasts(const char* fileName, Work work) {
  if (!ranOutOfMemory(work)) return;
  const char* named = parts_ ? parts_->reading : fileName;
  printReadFailure(named, kOutOfMemory);
  parts_.reset();
}

void TextureBuild::start(const char* colorFile, const char* alphaFile, const TextureLimits& limits, Sink& sink,
                         NamedPictures named) {
  parts_.reset();
  if (!colorFile) return;
  whileMemoryLasts(colorFile, [&] {
    parts_.reset(new Parts(sink, limits, colorFile, alphaFile));
    Parts& parts = *parts_;
    if (!timed(&parts.colorMs, [&] { return parts.colorReading.startFile(colorFile, parts.color, named.color); })) {
      // No texture, but a named alpha picture that does not open is said all the same.
      const char* why = named.alpha && alphaFile ? whyFileDoesNotOpen(alphaFile) : nullptr;
      if (why) printReadFailure(alphaFile, why);
      return;
    }
    parts.reading = alphaFile;
    bool alpha = alphaFile && timed(&parts.alphaStartMs, [&] {
                   return parts.alphaReading.startFile(alphaFile, parts.alpha, named.alpha);
                 });
    parts.reading = colorFile;
    if (!alpha) {
      parts.composer.dropAlpha();
      parts.facts.alpha = PictureFacts();
    }
    // No scratch for the scaling: out of memory, as anywhere else on the way.
    if (!parts.composer.startColor(parts.color.storedBgr())) throw std::bad_alloc();
    parts.started = true;
    parts.tellTimes();
  });
}

// The colour picture's rows drive; the alpha picture's are read as its strips need them.
bool TextureBuild::step() {
  if (!parts_ || !parts_->started) return false;
  bool more = false;
  whileMemoryLasts(parts_->reading, [&] {
    Parts& parts = *parts_;
    more = timed(&parts.colorMs, [&] {
      if (parts.colorReading.step()) return true;
      parts.composer.finishColor();
      return false;
    });
    parts.tellTimes();
    if (!more) parts.built = true;
  });
  if (parts_) parts_->started = more;
  return more;
}

bool TextureBuild::built() const { return parts_ && parts_->built; }

const BuildFacts& TextureBuild::facts() const {
  static const BuildFacts none;
  return parts_ ? parts_->facts : none;
}
