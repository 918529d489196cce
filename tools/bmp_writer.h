// bmp_writer.h: the project's own BMP writer, used for the sample pictures
// and to build the decoder's test fixtures byte by byte.
#pragma once

#include <cstdint>
#include <vector>

#include "texture/bmp_format.h"
#include "rgb_image.h"

// What buildBmp writes. Fields go into the file as given, unchecked, so tests
// can make broken files as easily as good ones.
struct BmpLayout {
  uint32_t headerSize = 40;  // 12 (OS/2 1.x), 16 or 64 (OS/2 2.x), 40, 52, 56, 108, 124
  int32_t width = 0;         // 16 bits only in a 12-byte header
  int32_t height = 0;        // negative: top row stored first
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;             // not written in 12- and 16-byte headers
  uint32_t colorSpaceType = 0;         // 108- and 124-byte headers only, e.g. 'sRGB', 'MBED'
  uint32_t intent = 0;                 // 124-byte headers only: LCS_GM_* rendering intent
  std::vector<unsigned char> profile;  // 124-byte headers only: written after the pixels, and named there
  std::vector<uint32_t> palette;       // 0xRRGGBB; 3 bytes each after a 12-byte header, else 4
  std::vector<uint32_t> masks;  // R, G, B[, A]: inside headers of 52 bytes or more, else after the header
  uint32_t gapBytes = 0;        // zero bytes between the palette and the pixels
  std::vector<unsigned char> pixels;  // pixel data exactly as stored
  int64_t pixelOffset = -1;           // bfOffBits; -1 means where the pixels really start
};

// A layout with the header fields every test file sets; the rest keep their defaults.
BmpLayout bmpLayout(uint32_t headerSize, int width, int height, uint16_t bitCount,
                    uint32_t compression = kRgb);

// The whole file, as bytes.
std::vector<unsigned char> buildBmp(const BmpLayout& layout);

// Packs values into rows as an uncompressed BMP stores them: height rows in
// the order given, width values each, every row padded with zeros to a
// multiple of 4 bytes. bitCount 1, 2, 4, 8: palette indices, leftmost pixel
// in the high bits. 16, 32: little-endian words. 24: 0xRRGGBB stored B, G, R.
std::vector<unsigned char> packRows(int width, int height, int bitCount, const std::vector<uint32_t>& values);

// A minimal ICC version 2 RGB display profile, as a BMP embeds it: the
// colorants' XYZ (red, green, blue; D50-adapted, as profiles store them), a
// D50 white point and one gamma for all three channels. Its colour space
// signature may be replaced (say by 'GRAY') to make a profile that does not
// suit an RGB picture.
struct IccRgb {
  double colorants[3][3];
  double gamma;
  uint32_t colorSpace = 0x52474220;  // 'RGB '
};
std::vector<unsigned char> buildIccProfile(const IccRgb& profile);

// The sRGB primaries as a profile stores them.
constexpr IccRgb kSrgbColorants = {
    {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}}, 2.2};

// Writes image as a 24-bit, bottom-up BMP with a 40-byte header. Returns
// false if the file cannot be written.
bool writeBmp24(const char* fileName, const RgbImage& image);
