// bmp_format.h: numbers the BMP format itself fixes, shared by the decoder and by
// the project's writer, seeds and tests.
#pragma once

#include <cstdint>

// The info header's compression field.
enum BmpCompression : uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,  // Huffman 1D in OS/2 2.x headers
  kJpeg = 4,       // RLE24 in OS/2 2.x headers
  kPng = 5,
  kAlphaBitfields = 6,
};

// A V5 header's colour space types that refer to a colour profile.
constexpr uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'
constexpr uint32_t kProfileLinked = 0x4C494E4B;    // 'LINK'
