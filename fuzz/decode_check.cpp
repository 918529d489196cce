// decode_check.cpp: the checks on one decode, shared by the fuzzer and its replay test.
#include "decode_check.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "allocation_watch.h"
#include "texture/color_profile.h"
#include "whole_picture.h"

namespace {

constexpr int kMaxSide = 32768;
// The decoder's table of all pairs of 8-bit indices, for large 8-bit pictures.
constexpr size_t kPairTableBytes = 256 * 256 * 8;

// Takes the rows into one row of its own, writing each in full, and notes any
// that comes twice or out of order (bottom row first).
class CheckedRows : public PictureRows {
 public:
  const char* begin(const PictureShape& shape) override {
    shape_ = shape;
    begun_ = true;
    row_.assign(static_cast<size_t>(shape.width) * 3, 0);
    return nullptr;
  }
  unsigned char* rowSpace(int) override { return row_.data(); }
  void rowDone(int y) override {
    arrived(y);
    for (unsigned char byte : row_) folded_ = folded_ * 31 + byte;
  }
  void blackRow(int y) override { arrived(y); }

  bool begun_ = false;
  PictureShape shape_{};
  std::string failure_;
  uint64_t folded_ = 0;
  int rows_ = 0;

 private:
  void arrived(int y) {
    int expected = rows_;
    if (y != expected && failure_.empty())
      failure_ = "row " + std::to_string(y) + " came where row " + std::to_string(expected) + " was due";
    rows_++;
  }
  std::vector<unsigned char> row_;
};

}  // namespace

std::string checkDecode(const unsigned char* bytes, size_t size) {
  std::string failure;
  auto fail = [&](const std::string& what) { failure += (failure.empty() ? "" : "; ") + what; };
  auto checkHeap = [&](const char* which, const AllocationPeak& peak, size_t budget) {
    if (peak.largestBlock > budget || peak.mostLive > budget) {
      fail(std::string(which) + " heap: largest block " + std::to_string(peak.largestBlock) + ", most live " +
           std::to_string(peak.mostLive) + " bytes, over the budget of " + std::to_string(budget));
    }
  };

  CheckedRows rows;
  const char* reason = "left unset by the decoder";
  startAllocationWatch();
  bool decoded = decodeBmpRows(bytes, size, rows, &reason);
  AllocationPeak peak = stopAllocationWatch();
  const PictureShape& shape = rows.shape_;
  size_t rowBytes = static_cast<size_t>(shape.width > 0 ? shape.width : 0) * 3;
  // The taker's row and the decoder's own: a piece of the file and a row.
  size_t budget = kDecoderHeapSlack;
  if (rows.begun_) budget += 2 * rowBytes + 2 * kColorProfileHeapLimit + kPairTableBytes;
  if (decoded) {
    if (reason) fail(std::string("decoded, yet gave the reason: ") + reason);
    if (shape.width < 1 || shape.width > kMaxSide || shape.height < 1 || shape.height > kMaxSide) {
      fail("decoded to " + std::to_string(shape.width) + "x" + std::to_string(shape.height));
    } else if (rows.rows_ != shape.height) {
      fail(std::to_string(rows.rows_) + " rows given of " + std::to_string(shape.height));
    }
    if (!rows.failure_.empty()) fail(rows.failure_);
  } else if (!reason || !*reason) {
    fail("refused without a reason");
  }
  checkHeap("rows:", peak, budget);
  if (!failure.empty() || !decoded) return failure;

  size_t pixels = static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height);
  if (pixels > kWholePicturePixels) {
    // Beyond the budget it is given, the whole-picture entry refuses, at no cost.
    startAllocationWatch();
    RgbImage* over = decodeBmp(bytes, size, &reason, kWholePicturePixels);
    peak = stopAllocationWatch();
    if (over) fail("whole picture of " + std::to_string(pixels) + " pixels, past its budget");
    freeRgbImage(over);
    checkHeap("whole, past its budget:", peak, budget);
    return failure;
  }
  startAllocationWatch();
  RgbImage* image = decodeBmp(bytes, size, &reason, kWholePicturePixels);
  peak = stopAllocationWatch();
  if (!image) {
    fail("decoded row by row, refused whole");
  } else if (image->width != shape.width || image->height != shape.height) {
    fail("whole picture of another size");
  } else if (allocatedSize(image->data) < pixels * 3) {
    fail("pixel block of " + std::to_string(allocatedSize(image->data)) + " bytes for a picture of " +
         std::to_string(pixels * 3));
  } else {
    std::memset(image->data, 0xA5, pixels * 3);
  }
  checkHeap("whole:", peak, budget + pixels * 3);
  freeRgbImage(image);
  return failure;
}
