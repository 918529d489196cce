// rgb_image.h: a whole decoded picture, as the tests, tools, benchmarks and fuzzer pass it around.
#pragma once

#include <cstdlib>

// A decoded picture.
//   data: width * height pixels, 3 bytes each in the order R, G, B;
//         rows are tightly packed (no padding) and the BOTTOM row of the
//         picture comes first.
//   The record and its pixel block are two separate malloc blocks. Whoever
//   receives the record owns both: free data first, then the record
//   (freeRgbImage does exactly that).
struct RgbImage {
  int width;
  int height;
  unsigned char* data;
};

// Frees the pixel block, then the record. Accepts null.
inline void freeRgbImage(RgbImage* image) {
  if (image) {
    std::free(image->data);
    std::free(image);
  }
}
