// pixel_runs_test.cpp: the shuffling loops for every count around the
// vector width, into buffers of exactly the size they may touch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "texture/pixel_runs.h"

namespace {

// Checks the channel swap and the two RGBA composers byte by byte against plain indexing into
// their inputs, for each pixel count from 0 to 70. Input bytes come from a fixed formula, so a
// failure repeats exactly, and its message gives the count and pixel.
constexpr size_t kMaxCount = 70;  // several 16-pixel steps plus every remainder

// Neighbouring bytes differ by 37 or 38 modulo 256, and bytes two apart by 74 or 75, so a swapped
// or shifted channel shows up. Another seed moves the whole pattern by a multiple of 101.
std::vector<unsigned char> varied(size_t bytes, unsigned seed) {
  std::vector<unsigned char> out(bytes);
  for (size_t i = 0; i < bytes; i++) out[i] = static_cast<unsigned char>(i * 37 + seed * 101 + (i >> 3));
  return out;
}

TEST(PixelRuns, SwapRedBlueExchangesFirstAndLastByteOfEveryPixel) {
  for (size_t count = 0; count <= kMaxCount; count++) {
    std::vector<unsigned char> before = varied(count * 3, 1);
    // A plain array has no spare capacity, so a memory checker can see a write past the last
    // pixel. Count 0 gives a valid empty array.
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[count * 3]);
    std::copy(before.begin(), before.end(), pixels.get());
    swapRedBlue(pixels.get(), count);
    for (size_t i = 0; i < count; i++) {
      ASSERT_EQ(pixels[i * 3 + 0], before[i * 3 + 2]) << "count " << count << " pixel " << i;
      ASSERT_EQ(pixels[i * 3 + 1], before[i * 3 + 1]) << "count " << count << " pixel " << i;
      ASSERT_EQ(pixels[i * 3 + 2], before[i * 3 + 0]) << "count " << count << " pixel " << i;
    }
  }
}

TEST(PixelRuns, ComposeTakesColourAndTheRedOfAlpha) {
  for (size_t count = 0; count <= kMaxCount; count++) {
    std::vector<unsigned char> rgb = varied(count * 3, 2), alpha = varied(count * 3, 3);
    std::unique_ptr<unsigned char[]> rgba(new unsigned char[count * 4]);
    std::unique_ptr<unsigned char[]> opaque(new unsigned char[count * 4]);
    composeRun(rgb.data(), alpha.data(), rgba.get(), count);
    composeOpaqueRun(rgb.data(), opaque.get(), count);
    for (size_t i = 0; i < count; i++) {
      for (int c = 0; c < 3; c++) {
        ASSERT_EQ(rgba[i * 4 + c], rgb[i * 3 + c]) << "count " << count << " pixel " << i;
        ASSERT_EQ(opaque[i * 4 + c], rgb[i * 3 + c]) << "count " << count << " pixel " << i;
      }
      ASSERT_EQ(rgba[i * 4 + 3], alpha[i * 3]) << "count " << count << " pixel " << i;
      ASSERT_EQ(opaque[i * 4 + 3], 255) << "count " << count << " pixel " << i;
    }
  }
}

}  // namespace
