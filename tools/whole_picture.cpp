// whole_picture.cpp: the whole-picture entries, each a PictureRows taker that keeps
// every row in one block.
#include "whole_picture.h"

#include <cstdlib>
#include <cstring>

#include "texture/checked_size.h"
#include "texture/file_reader.h"
#include "texture/read_failure.h"

namespace {

// The whole picture in one block, each row written where it belongs.
class WholePicture : public PictureRows {
 public:
  explicit WholePicture(uint64_t maxPixels) : maxPixels_(maxPixels) {}
  ~WholePicture() override { freeRgbImage(image_); }
  // The picture, now the caller's.
  RgbImage* release() {
    RgbImage* image = image_;
    image_ = nullptr;
    return image;
  }
  const char* begin(const PictureShape& shape) override {
    if (static_cast<uint64_t>(shape.width) * static_cast<uint64_t>(shape.height) > maxPixels_)
      return "picture larger than the pixels allowed";
    size_t bytes = 0;
    if (!multiplySize(static_cast<uint64_t>(shape.width), 3, &rowBytes_) ||
        !multiplySize(rowBytes_, static_cast<uint64_t>(shape.height), &bytes))
      return "picture too large for this system";
    image_ = static_cast<RgbImage*>(std::malloc(sizeof(RgbImage)));
    if (!image_) return kOutOfMemory;
    // Zeroed memory is asked of the allocator as such, so that rows never painted (of
    // a huge RLE picture, say) cost no time and, mostly, no memory.
    zeroed_ = shape.mayLeaveBlack;
    image_->width = shape.width;
    image_->height = shape.height;
    image_->data = static_cast<unsigned char*>(zeroed_ ? std::calloc(bytes, 1) : std::malloc(bytes));
    return image_->data ? nullptr : kOutOfMemory;
  }
  unsigned char* rowSpace(int y) override { return image_->data + static_cast<size_t>(y) * rowBytes_; }
  unsigned char* rowsSpace(int y, int) override { return rowSpace(y); }
  void rowDone(int) override {}
  void blackRow(int y) override {
    if (!zeroed_) std::memset(rowSpace(y), 0, rowBytes_);
  }

 private:
  uint64_t maxPixels_;
  RgbImage* image_ = nullptr;
  size_t rowBytes_ = 0;
  bool zeroed_ = false;
};

}  // namespace

bool decodeBmpRows(const unsigned char* bytes, size_t size, PictureRows& rows, const char** reason) {
  bool read = false;
  if (ranOutOfMemory([&] {
        BmpReading reading;
        if (!reading.startMemory(bytes, size, rows, reason)) return;
        while (reading.step()) {
        }
        read = true;
      })) {
    if (reason) *reason = kOutOfMemory;
  }
  return read;
}

bool readBmpFileRows(const char* fileName, PictureRows& rows) {
  bool read = false;
  if (ranOutOfMemory([&] {
        BmpReading reading;
        if (!reading.startFile(fileName, rows)) return;
        while (reading.step()) {
        }
        read = true;
      })) {
    printReadFailure(fileName, kOutOfMemory);
  }
  return read;
}

RgbImage* decodeBmp(const unsigned char* bytes, size_t size, const char** reason, uint64_t maxPixels) {
  WholePicture picture(maxPixels);
  return decodeBmpRows(bytes, size, picture, reason) ? picture.release() : nullptr;
}

RgbImage* readBmpFile(const char* fileName, uint64_t maxPixels) {
  if (!fileName) return nullptr;
  WholePicture picture(maxPixels);
  return readBmpFileRows(fileName, picture) ? picture.release() : nullptr;
}

RgbImage* loadBitmapFile(const char* fileName, uint64_t maxPixels) {
  if (!fileName) return nullptr;
  // The existence test of fopen(fileName, "r"), but one that cannot hang on a FIFO:
  // what does not open stays silent, the rest goes to the loader.
  if (!fileOpensForReading(fileName)) return nullptr;
  return readBmpFile(fileName, maxPixels);
}
