// pixel_convert.cpp: the conversions of pixel_convert.h: the vector path where the
// CPU has one (pixel_paths.h), and the portable loop for whatever it leaves.
#include "texture/pixel_convert.h"

#include <cstdint>
#include <cstring>

#include "texture/pixel_paths.h"

namespace pixel_paths {

void pickChannelPortable(const unsigned char* pixels, int channel, unsigned char* out, size_t count) {
  pixels += channel;
  for (size_t i = 0; i < count; i++, pixels += 3) out[i] = *pixels;
}

void composeRunPortable(const unsigned char* rgb, const unsigned char* alphaRgb, unsigned char* rgba,
                        size_t count) {
  for (size_t i = 0; i < count; i++, rgb += 3, alphaRgb += 3, rgba += 4) {
    rgba[0] = rgb[0];
    rgba[1] = rgb[1];
    rgba[2] = rgb[2];
    rgba[3] = alphaRgb[0];
  }
}

void composeOpaqueRunPortable(const unsigned char* rgb, unsigned char* rgba, size_t count) {
  for (size_t i = 0; i < count; i++, rgb += 3, rgba += 4) {
    rgba[0] = rgb[0];
    rgba[1] = rgb[1];
    rgba[2] = rgb[2];
    rgba[3] = 255;
  }
}

void bgrToRgbPortable(const unsigned char* bgr, unsigned char* rgb, size_t count) {
  for (size_t i = 0; i < count; i++, bgr += 3, rgb += 3) {
    unsigned char blue = bgr[0], green = bgr[1], red = bgr[2];
    rgb[0] = red;
    rgb[1] = green;
    rgb[2] = blue;
  }
}

void bgrxToRgbPortable(const unsigned char* bgrx, unsigned char* rgb, size_t count) {
  for (size_t i = 0; i < count; i++, bgrx += 4, rgb += 3) {
    rgb[0] = bgrx[2];
    rgb[1] = bgrx[1];
    rgb[2] = bgrx[0];
  }
}

void paletteToRgbPortable(const unsigned char* indices, const unsigned char* palette, unsigned char* rgb,
                          size_t count) {
  if (count == 0) return;
  // Every pixel but the last stores its whole 4-byte entry, one store per
  // pixel; the next pixel overwrites the spare byte. The last stores just 3
  // bytes, so nothing lands past the end of rgb.
  size_t last = count - 1;
  for (size_t i = 0; i < last; i++) std::memcpy(rgb + i * 3, palette + size_t{indices[i]} * 4, 4);
  std::memcpy(rgb + last * 3, palette + size_t{indices[last]} * 4, 3);
}

void palettePairsToRgbPortable(const unsigned char* indices, const uint64_t* pairs, unsigned char* rgb,
                               size_t count) {
  size_t i = 0;
  for (; i + 2 <= count; i += 2) std::memcpy(rgb + i * 3, pairs + (indices[i] | indices[i + 1] << 8), 6);
  if (i < count) std::memcpy(rgb + i * 3, pairs + indices[i], 3);
}

void addBytesPortable(const unsigned char* bytes, uint16_t* sums, size_t count) {
  for (size_t i = 0; i < count; i++) sums[i] = static_cast<uint16_t>(sums[i] + bytes[i]);
}

void addAheadPortable(uint16_t* sums, size_t count, size_t distance) {
  for (size_t i = 0; i < count; i++) sums[i] = static_cast<uint16_t>(sums[i] + sums[i + distance]);
}

}  // namespace pixel_paths

using namespace pixel_paths;


void bgrToRgb(const unsigned char* bgr, unsigned char* rgb, size_t count) {
  size_t done = 0;
  // Each wider loop leaves what the next narrower one takes: the AVX2 loop's up to 39
  // pixels matter for a narrow row.
  if (haveAvx512()) done = bgrToRgbAvx512(bgr, rgb, count);
  if (haveAvx2()) done += bgrToRgbAvx2(bgr + done * 3, rgb + done * 3, count - done);
  if (haveSsse3()) done += bgrToRgbSsse3(bgr + done * 3, rgb + done * 3, count - done);
  bgrToRgbPortable(bgr + done * 3, rgb + done * 3, count - done);
}

void bgrxToRgb(const unsigned char* bgrx, unsigned char* rgb, size_t count) {
  size_t done = 0;
  if (haveAvx2()) done = bgrxToRgbAvx2(bgrx, rgb, count);
  if (haveSsse3()) done += bgrxToRgbSsse3(bgrx + done * 4, rgb + done * 3, count - done);
  bgrxToRgbPortable(bgrx + done * 4, rgb + done * 3, count - done);
}

void paletteToRgb(const unsigned char* indices, const unsigned char* palette, unsigned char* rgb,
                  size_t count) {
  size_t done = 0;
  if (haveSsse3()) done = paletteToRgbSsse3(indices, palette, rgb, count);
  paletteToRgbPortable(indices + done, palette, rgb + done * 3, count - done);
}

void makePalettePairs(const unsigned char* palette, uint64_t* pairs) {
  // Each entry's bytes in place as the first and as the second pixel of a
  // pair; or-ing the two words or-s their bytes, whatever the byte order.
  uint64_t asFirst[256], asSecond[256];
  for (size_t i = 0; i < 256; i++) {
    unsigned char first[8] = {}, second[8] = {};
    std::memcpy(first, palette + i * 4, 3);
    std::memcpy(second + 3, palette + i * 4, 3);
    std::memcpy(&asFirst[i], first, 8);
    std::memcpy(&asSecond[i], second, 8);
  }
  for (size_t second = 0; second < 256; second++) {
    for (size_t first = 0; first < 256; first++)
      pairs[second << 8 | first] = asFirst[first] | asSecond[second];
  }
}

void palettePairsToRgb(const unsigned char* indices, const uint64_t* pairs, unsigned char* rgb,
                       size_t count) {
  size_t done = 0;
  if (haveSsse3()) done = palettePairsToRgbSsse3(indices, pairs, rgb, count);
  palettePairsToRgbPortable(indices + done, pairs, rgb + done * 3, count - done);
}

void pickChannel(const unsigned char* pixels, int channel, unsigned char* out, size_t count) {
  size_t done = 0;
  if (haveSsse3()) done = pickChannelSsse3(pixels, channel, out, count);
  pickChannelPortable(pixels + done * 3, channel, out + done, count - done);
}

void composeRun(const unsigned char* rgb, const unsigned char* alphaRgb, unsigned char* rgba, size_t count) {
  size_t done = 0;
  if (haveSsse3()) done = composeRunSsse3(rgb, alphaRgb, rgba, count);
  composeRunPortable(rgb + done * 3, alphaRgb + done * 3, rgba + done * 4, count - done);
}

void composeOpaqueRun(const unsigned char* rgb, unsigned char* rgba, size_t count) {
  size_t done = 0;
  if (haveSsse3()) done = composeOpaqueRunSsse3(rgb, rgba, count);
  composeOpaqueRunPortable(rgb + done * 3, rgba + done * 4, count - done);
}

