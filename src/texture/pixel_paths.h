// pixel_paths.h: the separate paths behind pixel_convert.h, so tests can hold
// them to each other: the portable loops (pixel_convert.cpp) and the vector ones
// (pixel_paths.cpp: x86 only; elsewhere they do nothing and say the CPU has none).
#pragma once

#include <cstddef>
#include <cstdint>

// The SSSE3 paths do the largest multiple of 16 pixels that count allows and
// return how many; they may only be called when haveSsse3() is true. The AVX2
// ones do a first part of count, leaving fewer than kAvx2Leaves pixels (or
// bytes, or sums), and return how many they did; they may only be called when
// haveAvx2() is true. The AVX-512 one likewise leaves fewer than kAvx512Leaves
// pixels, where the CPU has AVX-512BW and VBMI (haveAvx512()).
namespace pixel_paths {
constexpr size_t kAvx2Leaves = 40;
constexpr size_t kAvx512Leaves = 86;
bool haveSsse3();
bool haveAvx2();
bool haveAvx512();
void bgrToRgbPortable(const unsigned char* bgr, unsigned char* rgb, size_t count);
size_t bgrToRgbSsse3(const unsigned char* bgr, unsigned char* rgb, size_t count);
size_t bgrToRgbAvx2(const unsigned char* bgr, unsigned char* rgb, size_t count);
size_t bgrToRgbAvx512(const unsigned char* bgr, unsigned char* rgb, size_t count);
void bgrxToRgbPortable(const unsigned char* bgrx, unsigned char* rgb, size_t count);
size_t bgrxToRgbSsse3(const unsigned char* bgrx, unsigned char* rgb, size_t count);
size_t bgrxToRgbAvx2(const unsigned char* bgrx, unsigned char* rgb, size_t count);
void paletteToRgbPortable(const unsigned char* indices, const unsigned char* palette, unsigned char* rgb,
                          size_t count);
size_t paletteToRgbSsse3(const unsigned char* indices, const unsigned char* palette, unsigned char* rgb,
                         size_t count);
void palettePairsToRgbPortable(const unsigned char* indices, const uint64_t* pairs, unsigned char* rgb,
                               size_t count);
size_t palettePairsToRgbSsse3(const unsigned char* indices, const uint64_t* pairs, unsigned char* rgb,
                              size_t count);
void pickChannelPortable(const unsigned char* pixels, int channel, unsigned char* out, size_t count);
size_t pickChannelSsse3(const unsigned char* pixels, int channel, unsigned char* out, size_t count);
void composeRunPortable(const unsigned char* rgb, const unsigned char* alphaRgb, unsigned char* rgba,
                        size_t count);
size_t composeRunSsse3(const unsigned char* rgb, const unsigned char* alphaRgb, unsigned char* rgba,
                       size_t count);
void composeOpaqueRunPortable(const unsigned char* rgb, unsigned char* rgba, size_t count);
size_t composeOpaqueRunSsse3(const unsigned char* rgb, unsigned char* rgba, size_t count);
void addBytesPortable(const unsigned char* bytes, uint16_t* sums, size_t count);
size_t addBytesAvx2(const unsigned char* bytes, uint16_t* sums, size_t count);
void addAheadPortable(uint16_t* sums, size_t count, size_t distance);
size_t addAheadAvx2(uint16_t* sums, size_t count, size_t distance);
}  // namespace pixel_paths
