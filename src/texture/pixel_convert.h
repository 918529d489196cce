// pixel_convert.h: the byte-shuffling loops on the hot paths of loading a texture:
// stored BMP pixels to R,G,B, and R,G,B to the texture's R,G,B,A.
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

// The same for a large picture, from a table of every pair of indices (one
// table load for two pixels). pairs holds kPalettePairs words, filled by
// makePalettePairs from a palette as paletteToRgb takes it.
constexpr size_t kPalettePairs = 256 * 256;
void makePalettePairs(const unsigned char* palette, uint64_t* pairs);
void palettePairsToRgb(const unsigned char* indices, const uint64_t* pairs, unsigned char* rgb, size_t count);

// Writes count bytes: byte channel (0, 1 or 2) of each of count 3-byte pixels, as
// the red of R,G,B (0) or of B,G,R (2) for an alpha picture.
void pickChannel(const unsigned char* pixels, int channel, unsigned char* out, size_t count);

// Writes count pixels of 4 bytes R,G,B,A: R,G,B from the 3-byte pixels of
// rgb and A from the first (red) byte of the 3-byte pixels of alphaRgb.
void composeRun(const unsigned char* rgb, const unsigned char* alphaRgb, unsigned char* rgba, size_t count);

// As composeRun with A = 255 throughout.
void composeOpaqueRun(const unsigned char* rgb, unsigned char* rgba, size_t count);
