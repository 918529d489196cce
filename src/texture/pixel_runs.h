// pixel_runs.h: the byte-shuffling loops on the hot paths of loading a
// texture, with SSSE3 (and for one, AVX2) versions picked at run time where
// the CPU has them.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes count pixels of 3 bytes R,G,B from count pixels of 3 bytes B,G,R.
// bgr and rgb are the same buffer (to turn pixels in place) or do not overlap.
void bgrToRgb(const unsigned char* bgr, unsigned char* rgb, size_t count);

// Writes count pixels of 3 bytes R,G,B from count pixels of 4 bytes
// B,G,R,X (X ignored): 32-bit BMP pixels with the default masks.
void bgrxToRgb(const unsigned char* bgrx, unsigned char* rgb, size_t count);

// Writes count pixels of 3 bytes R,G,B, each the first 3 bytes of the
// 4-byte entry of palette (256 entries) that its byte of indices names.
// The fourth byte of an entry is never seen in the output.
void paletteToRgb(const unsigned char* indices, const unsigned char* palette, unsigned char* rgb,
                  size_t count);

// The same for a large picture, from a table of every pair of indices:
// one table load for two pixels, for a 512 KiB table whose filling is about
// a sixth of the time a 1024x1024 picture takes. pairs holds kPalettePairs
// words, filled by makePalettePairs from a palette as paletteToRgb takes it.
constexpr size_t kPalettePairs = 256 * 256;
void makePalettePairs(const unsigned char* palette, uint64_t* pairs);
void palettePairsToRgb(const unsigned char* indices, const uint64_t* pairs, unsigned char* rgb, size_t count);

// Writes count pixels of 4 bytes R,G,B,A: R,G,B from the 3-byte pixels of
// rgb and A from the first (red) byte of the 3-byte pixels of alphaRgb.
void composeRun(const unsigned char* rgb, const unsigned char* alphaRgb, unsigned char* rgba, size_t count);

// As composeRun with A = 255 throughout.
void composeOpaqueRun(const unsigned char* rgb, unsigned char* rgba, size_t count);

// The separate paths behind the conversions to R,G,B, so tests can
// hold them to each other. The SSSE3 ones do the largest multiple of 16
// pixels that count allows and return how many; they may only be called
// when haveSsse3() is true (never, off x86). The AVX2 one does a first part
// of count, leaving fewer than kAvx2Leaves pixels, and returns how many it
// did; it may only be called when haveAvx2() is true.
namespace pixel_runs_paths {
constexpr size_t kAvx2Leaves = 40;
bool haveSsse3();
bool haveAvx2();
void bgrToRgbPortable(const unsigned char* bgr, unsigned char* rgb, size_t count);
size_t bgrToRgbSsse3(const unsigned char* bgr, unsigned char* rgb, size_t count);
size_t bgrToRgbAvx2(const unsigned char* bgr, unsigned char* rgb, size_t count);
void bgrxToRgbPortable(const unsigned char* bgrx, unsigned char* rgb, size_t count);
size_t bgrxToRgbSsse3(const unsigned char* bgrx, unsigned char* rgb, size_t count);
void paletteToRgbPortable(const unsigned char* indices, const unsigned char* palette, unsigned char* rgb,
                          size_t count);
size_t paletteToRgbSsse3(const unsigned char* indices, const unsigned char* palette, unsigned char* rgb,
                         size_t count);
void palettePairsToRgbPortable(const unsigned char* indices, const uint64_t* pairs, unsigned char* rgb,
                               size_t count);
size_t palettePairsToRgbSsse3(const unsigned char* indices, const uint64_t* pairs, unsigned char* rgb,
                              size_t count);
}  // namespace pixel_runs_paths
