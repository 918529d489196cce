// decode_check.cpp: the checks on one decode, shared by the fuzzer and its replay test.
#include "decode_check.h"

#include "allocation_watch.h"
#include "texture/bmp_decoder.h"
#include "texture/color_profile.h"

namespace {

constexpr long kMaxSide = 32768;

}  // namespace

std::string checkDecode(const unsigned char* bytes, size_t size) {
  const char* reason = "left unset by the decoder";
  startAllocationWatch();
  RgbImage* image = decodeBmp(bytes, size, &reason);
  AllocationPeak peak = stopAllocationWatch();

  std::string failure;
  auto fail = [&](const std::string& what) { failure += (failure.empty() ? "" : "; ") + what; };
  size_t budget = kDecoderHeapSlack;
  if (image) {
    if (reason) fail(std::string("decoded, yet gave the reason: ") + reason);
    if (image->width < 1 || image->width > kMaxSide || image->height < 1 || image->height > kMaxSide) {
      fail("decoded to " + std::to_string(image->width) + "x" + std::to_string(image->height));
    } else if (!image->data) {
      fail("decoded without a pixel block");
    } else {
      size_t pictureBytes = static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 3;
      // The block's size is asked rather than the whole block written: an RLE
      // picture of 3 GiB may come from a few bytes, its pages never touched.
      if (allocatedSize(image->data) < pictureBytes) {
        fail("pixel block of " + std::to_string(allocatedSize(image->data)) + " bytes for a picture of " +
             std::to_string(pictureBytes));
      } else {
        image->data[0] = image->data[pictureBytes - 1] = 0xA5;
      }
      budget += pictureBytes + size + kColorProfileHeapLimit;
    }
  } else if (!reason || !*reason) {
    fail("refused without a reason");
  }
  if (peak.largestBlock > budget || peak.mostLive > budget) {
    fail("heap: largest block " + std::to_string(peak.largestBlock) + ", most live " +
         std::to_string(peak.mostLive) + " bytes, over the budget of " + std::to_string(budget));
  }
  freeRgbImage(image);
  return failure;
}
