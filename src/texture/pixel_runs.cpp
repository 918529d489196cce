// pixel_runs.cpp: portable loops, and SSSE3 ones for x86 that do 16 pixels
// (48 bytes of R,G,B) per step with byte shuffles. The portable loop always
// finishes what the vector loop leaves.
#include "texture/pixel_runs.h"

#if defined(__x86_64__) || defined(__i386__)
// The vector functions below carry their own target attribute, so the file builds without SSSE3
// turned on for all of it. That makes a run-time check necessary before any of them is called.
#define TUMBLE_X86 1
#include <tmmintrin.h>
#endif

namespace {

void swapRedBluePortable(unsigned char* pixels, size_t count) {
  for (size_t i = 0; i < count; i++, pixels += 3) {
    // Kept because the pixel is turned in place and the next line overwrites this byte. Green, the
    // middle byte, stays where it is.
    unsigned char first = pixels[0];
    pixels[0] = pixels[2];
    pixels[2] = first;
  }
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

#ifdef TUMBLE_X86

// The CPU is asked once, on the first call, and the static keeps the answer. The comma expression
// runs the init before the query.
bool hasSsse3() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has;
}

// Zeros let shuffles of different inputs be merged with OR: each output byte is set by one shuffle
// and left zero by the others.
constexpr char Z = -128;  // a shuffle index that yields a zero byte

// Unaligned load, as pixel rows may start at any address. All 16 bytes at p must be readable.
__attribute__((target("ssse3"))) __m128i load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) void store(unsigned char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Returns how many pixels it did: a multiple of 16.
__attribute__((target("ssse3"))) size_t swapRedBlueSsse3(unsigned char* pixels, size_t count) {
  // Output vector o takes bytes from input vectors o-1, o, o+1, because
  // pixels 5 and 10 straddle the 16-byte boundaries.
  const __m128i m00 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, Z);
  // Mask mAB picks the bytes of output A that come from input B. Here pixel 5 fills bytes 15 to
  // 17, so its new first byte is old byte 17, which is v1[1].
  const __m128i m01 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 1);
  const __m128i m10 = _mm_setr_epi8(Z, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
  const __m128i m11 = _mm_setr_epi8(0, Z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, Z, 15);
  const __m128i m12 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, Z);
  const __m128i m21 = _mm_setr_epi8(14, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
  const __m128i m22 = _mm_setr_epi8(Z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  size_t done = 0;
  for (; done + 16 <= count; done += 16, pixels += 48) {
    // All three vectors are loaded before the first store, because the swap is in place: output 1
    // still needs old byte 15, which the store of output 0 replaces.
    __m128i v0 = load(pixels), v1 = load(pixels + 16), v2 = load(pixels + 32);
    store(pixels, _mm_or_si128(_mm_shuffle_epi8(v0, m00), _mm_shuffle_epi8(v1, m01)));
    store(pixels + 16, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, m10), _mm_shuffle_epi8(v1, m11)),
                                    _mm_shuffle_epi8(v2, m12)));
    store(pixels + 32, _mm_or_si128(_mm_shuffle_epi8(v1, m21), _mm_shuffle_epi8(v2, m22)));
  }
  return done;
}

// Writes 4 pixels of R,G,B,A: R,G,B from the first 12 bytes of color, A
// from the red bytes of the first 12 bytes of alpha, or 255 if opaque.
__attribute__((target("ssse3"))) void composeFour(unsigned char* rgba, __m128i color, __m128i alpha,
                                                  bool opaque) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z);
  const __m128i redToAlpha = _mm_setr_epi8(Z, Z, Z, 0, Z, Z, Z, 3, Z, Z, Z, 6, Z, Z, Z, 9);
  // In little-endian order 0xFF000000 puts 255 in the fourth byte of each pixel, the one spread
  // leaves zero. alpha is not used then.
  __m128i a = opaque ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_shuffle_epi8(alpha, redToAlpha);
  store(rgba, _mm_or_si128(_mm_shuffle_epi8(color, spread), a));
}

// Composes 16 pixels: each 48-byte input is cut into four 12-byte groups.
__attribute__((target("ssse3"))) void composeSixteen(const unsigned char* rgb, const unsigned char* alphaRgb,
                                                     unsigned char* rgba, bool opaque) {
  __m128i c0 = load(rgb), c1 = load(rgb + 16), c2 = load(rgb + 32);
  __m128i a0 = c0, a1 = c1, a2 = c2;
  // When opaque, alphaRgb may be null and is never read; the colour vectors merely give the shifts
  // below something defined to work on.
  if (!opaque) a0 = load(alphaRgb), a1 = load(alphaRgb + 16), a2 = load(alphaRgb + 32);
  composeFour(rgba, c0, a0, opaque);
  // Bytes 12 to 27 of the input, of which composeFour uses the first 12: pixels 4 to 7.
  composeFour(rgba + 16, _mm_alignr_epi8(c1, c0, 12), _mm_alignr_epi8(a1, a0, 12), opaque);
  composeFour(rgba + 32, _mm_alignr_epi8(c2, c1, 8), _mm_alignr_epi8(a2, a1, 8), opaque);
  // Bytes 36 to 47, pixels 12 to 15. Shifting c2 rather than loading at rgb + 36 avoids reading
  // past the 48 bytes.
  composeFour(rgba + 48, _mm_srli_si128(c2, 4), _mm_srli_si128(a2, 4), opaque);
}

__attribute__((target("ssse3"))) size_t composeRunSsse3(const unsigned char* rgb,
                                                        const unsigned char* alphaRgb, unsigned char* rgba,
                                                        size_t count) {
  size_t done = 0;
  for (; done + 16 <= count; done += 16, rgb += 48, alphaRgb += 48, rgba += 64) {
    composeSixteen(rgb, alphaRgb, rgba, false);
  }
  return done;
}

__attribute__((target("ssse3"))) size_t composeOpaqueRunSsse3(const unsigned char* rgb, unsigned char* rgba,
                                                              size_t count) {
  size_t done = 0;
  for (; done + 16 <= count; done += 16, rgb += 48, rgba += 64) {
    composeSixteen(rgb, nullptr, rgba, true);
  }
  return done;
}

#endif  // TUMBLE_X86

}  // namespace

void swapRedBlue(unsigned char* pixels, size_t count) {
  size_t done = 0;
#ifdef TUMBLE_X86
  if (hasSsse3()) done = swapRedBlueSsse3(pixels, count);
#endif
  // With count 37 the vector loop does 32 pixels, and this one does the last 5 from byte 96.
  // Without SSSE3 done stays 0 and it does them all.
  swapRedBluePortable(pixels + done * 3, count - done);
}

// rgba must not overlap the inputs: output advances 4 bytes a pixel against 3, so it would
// overwrite pixels not yet read.
void composeRun(const unsigned char* rgb, const unsigned char* alphaRgb, unsigned char* rgba, size_t count) {
  size_t done = 0;
#ifdef TUMBLE_X86
  if (hasSsse3()) done = composeRunSsse3(rgb, alphaRgb, rgba, count);
#endif
  composeRunPortable(rgb + done * 3, alphaRgb + done * 3, rgba + done * 4, count - done);
}

void composeOpaqueRun(const unsigned char* rgb, unsigned char* rgba, size_t count) {
  size_t done = 0;
#ifdef TUMBLE_X86
  if (hasSsse3()) done = composeOpaqueRunSsse3(rgb, rgba, count);
#endif
  composeOpaqueRunPortable(rgb + done * 3, rgba + done * 4, count - done);
}
