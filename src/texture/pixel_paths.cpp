// pixel_paths.cpp: the vector paths behind pixel_convert.cpp. On x86 with GCC or
// clang: SSSE3 loops that do 16 pixels (48 bytes of R,G,B) per step, AVX2 ones that
// do 16 or 32 with byte shuffles, an AVX-512 turn of B,G,R that does 64 with byte
// permutes, and the filter's 16-bit sums 16 or 32 at a time with AVX2, each compiled
// for its instruction set and used only where the CPU has it. Elsewhere (ARM, the
// web's WebAssembly, MSVC) none: the portable loops do it all.
#include "texture/pixel_paths.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__EMSCRIPTEN__)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace {

bool haveSsse3Now() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has;
}

bool haveAvx2Now() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}

bool haveAvx512Now() {
  static const bool has =
      (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"));
  return has;
}

constexpr char Z = -128;  // a shuffle index that yields a zero byte

__attribute__((target("ssse3"))) __m128i load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) void store(unsigned char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

__attribute__((target("avx2"))) __m256i load32(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void store32(unsigned char* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The bytes of before picked by takeBefore, and of after by takeAfter.
__attribute__((target("avx2"))) __m256i pickFromTwo(__m256i before, __m256i takeBefore, __m256i after,
                                                    __m256i takeAfter) {
  return _mm256_or_si256(_mm256_shuffle_epi8(before, takeBefore), _mm256_shuffle_epi8(after, takeAfter));
}

// Stores the first 12 bytes of each of p0..p3 as 48 consecutive bytes, the
// pieces shifted into place across three 16-byte stores.
__attribute__((target("ssse3"))) void storeFortyEight(unsigned char* out, __m128i p0, __m128i p1, __m128i p2,
                                                      __m128i p3) {
  store(out, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
  store(out + 16, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
  store(out + 32, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
}

// The 4 bytes of one palette entry, in the first 4 bytes. A function of its own with the
// target named: a lambda would not take it from the function around it, which matters
// where SSE is no baseline (32-bit x86).
__attribute__((target("ssse3"))) __m128i paletteEntry(const unsigned char* palette, size_t index) {
  int bytes;
  std::memcpy(&bytes, palette + index * 4, 4);
  return _mm_cvtsi32_si128(bytes);
}

// The R,G,B of the palette entries of 4 indices, in the first 12 bytes.
__attribute__((target("ssse3"))) __m128i lookUpFour(const unsigned char* palette,
                                                    const unsigned char* indices) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z);
  __m128i low = _mm_unpacklo_epi32(paletteEntry(palette, indices[0]), paletteEntry(palette, indices[1]));
  __m128i high = _mm_unpacklo_epi32(paletteEntry(palette, indices[2]), paletteEntry(palette, indices[3]));
  return _mm_shuffle_epi8(_mm_unpacklo_epi64(low, high), pack);
}

// The R,G,B of the 4 pixels of two pairs of indices, in the first 12 bytes.
__attribute__((target("ssse3"))) __m128i lookUpTwoPairs(const uint64_t* pairs, uint32_t indices) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, Z, Z, Z, Z);
  __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + (indices & 0xFFFF)));
  __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + (indices >> 16)));
  return _mm_shuffle_epi8(_mm_unpacklo_epi64(first, second), pack);
}

// Writes 4 pixels of R,G,B,A: R,G,B from the first 12 bytes of color, A
// from the red bytes of the first 12 bytes of alpha, or 255 if opaque.
__attribute__((target("ssse3"))) void composeFour(unsigned char* rgba, __m128i color, __m128i alpha,
                                                  bool opaque) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z);
  const __m128i redToAlpha = _mm_setr_epi8(Z, Z, Z, 0, Z, Z, Z, 3, Z, Z, Z, 6, Z, Z, Z, 9);
  __m128i a = opaque ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_shuffle_epi8(alpha, redToAlpha);
  store(rgba, _mm_or_si128(_mm_shuffle_epi8(color, spread), a));
}

// Composes 16 pixels: each 48-byte input is cut into four 12-byte groups.
__attribute__((target("ssse3"))) void composeSixteen(const unsigned char* rgb, const unsigned char* alphaRgb,
                                                     unsigned char* rgba, bool opaque) {
  __m128i c0 = load(rgb), c1 = load(rgb + 16), c2 = load(rgb + 32);
  __m128i a0 = c0, a1 = c1, a2 = c2;
  if (!opaque) a0 = load(alphaRgb), a1 = load(alphaRgb + 16), a2 = load(alphaRgb + 32);
  composeFour(rgba, c0, a0, opaque);
  composeFour(rgba + 16, _mm_alignr_epi8(c1, c0, 12), _mm_alignr_epi8(a1, a0, 12), opaque);
  composeFour(rgba + 32, _mm_alignr_epi8(c2, c1, 8), _mm_alignr_epi8(a2, a1, 8), opaque);
  composeFour(rgba + 48, _mm_srli_si128(c2, 4), _mm_srli_si128(a2, 4), opaque);
}

// Where each byte of the vector-th 64 of a run of pixels comes from: for a blue's place
// the byte 2 after it, a green's itself, a red's the byte 2 before it. As an index into
// that vector and the next (64 up), the 64 bytes of `part` 0; for the red places whose
// byte lies in the vector before, into it, the bytes of `part` 1 (else 0).
struct TurnIndices {
  char bytes[3][2][64];
};
constexpr TurnIndices turnIndices() {
  TurnIndices t{};
  for (int vector = 0; vector < 3; vector++)
    for (int i = 0; i < 64; i++) {
      int role = (64 * vector + i) % 3;
      int source = i + (role == 0 ? 2 : role == 2 ? -2 : 0);
      t.bytes[vector][0][i] = static_cast<char>(source >= 0 ? source : 0);
      t.bytes[vector][1][i] = static_cast<char>(source >= 0 ? 0 : source + 64);
    }
  return t;
}
alignas(64) constexpr TurnIndices kTurn = turnIndices();

// The places of a vector whose byte lies in the vector before: its red ones at 0 and 1.
constexpr uint64_t fromBefore(int vector) {
  uint64_t mask = 0;
  for (int i = 0; i < 2; i++)
    if ((64 * vector + i) % 3 == 2) mask |= uint64_t{1} << i;
  return mask;
}

}  // namespace

namespace pixel_paths {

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

bool haveSsse3() { return haveSsse3Now(); }
bool haveAvx2() { return haveAvx2Now(); }
bool haveAvx512() { return haveAvx512Now(); }

// Returns how many pixels it did: a multiple of 16.
__attribute__((target("ssse3"))) size_t bgrToRgbSsse3(const unsigned char* bgr, unsigned char* rgb,
                                                      size_t count) {
  // Output vector o takes bytes from input vectors o-1, o, o+1, because
  // pixels 5 and 10 straddle the 16-byte boundaries.
  const __m128i m00 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, Z);
  const __m128i m01 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 1);
  const __m128i m10 = _mm_setr_epi8(Z, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
  const __m128i m11 = _mm_setr_epi8(0, Z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, Z, 15);
  const __m128i m12 = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, Z);
  const __m128i m21 = _mm_setr_epi8(14, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
  const __m128i m22 = _mm_setr_epi8(Z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  size_t done = 0;
  for (; done + 16 <= count; done += 16, bgr += 48, rgb += 48) {
    __m128i v0 = load(bgr), v1 = load(bgr + 16), v2 = load(bgr + 32);
    store(rgb, _mm_or_si128(_mm_shuffle_epi8(v0, m00), _mm_shuffle_epi8(v1, m01)));
    store(rgb + 16, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, m10), _mm_shuffle_epi8(v1, m11)),
                                 _mm_shuffle_epi8(v2, m12)));
    store(rgb + 32, _mm_or_si128(_mm_shuffle_epi8(v1, m21), _mm_shuffle_epi8(v2, m22)));
  }
  return done;
}

// Returns how many pixels it did: a multiple of 16.
__attribute__((target("ssse3"))) size_t pickChannelSsse3(const unsigned char* pixels, int channel,
                                                         unsigned char* out, size_t count) {
  // Output byte i is input byte 3i + channel, found in one of the three input vectors.
  alignas(16) char take[3][16];
  for (int i = 0; i < 16; i++) {
    int at = 3 * i + channel;
    for (int v = 0; v < 3; v++) take[v][i] = at / 16 == v ? static_cast<char>(at % 16) : Z;
  }
  const __m128i take0 = _mm_load_si128(reinterpret_cast<const __m128i*>(take[0]));
  const __m128i take1 = _mm_load_si128(reinterpret_cast<const __m128i*>(take[1]));
  const __m128i take2 = _mm_load_si128(reinterpret_cast<const __m128i*>(take[2]));
  size_t done = 0;
  for (; done + 16 <= count; done += 16, pixels += 48, out += 16) {
    __m128i picked =
        _mm_or_si128(_mm_shuffle_epi8(load(pixels), take0), _mm_shuffle_epi8(load(pixels + 16), take1));
    store(out, _mm_or_si128(picked, _mm_shuffle_epi8(load(pixels + 32), take2)));
  }
  return done;
}

// Returns how many pixels it did: a multiple of 16.
__attribute__((target("ssse3"))) size_t bgrxToRgbSsse3(const unsigned char* bgrx, unsigned char* rgb,
                                                       size_t count) {
  const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z);
  size_t done = 0;
  for (; done + 16 <= count; done += 16, bgrx += 64, rgb += 48) {
    __m128i p0 = _mm_shuffle_epi8(load(bgrx), pack), p1 = _mm_shuffle_epi8(load(bgrx + 16), pack);
    __m128i p2 = _mm_shuffle_epi8(load(bgrx + 32), pack), p3 = _mm_shuffle_epi8(load(bgrx + 48), pack);
    storeFortyEight(rgb, p0, p1, p2, p3);
  }
  return done;
}

// Returns how many pixels it did: a multiple of 16. Still one table load a
// pixel, but the entries are gathered in vectors and leave in three 16-byte
// stores, which here is about twice as fast as a store for every pixel.
__attribute__((target("ssse3"))) size_t paletteToRgbSsse3(const unsigned char* indices,
                                                          const unsigned char* palette, unsigned char* rgb,
                                                          size_t count) {
  size_t done = 0;
  for (; done + 16 <= count; done += 16, indices += 16, rgb += 48) {
    __m128i p0 = lookUpFour(palette, indices), p1 = lookUpFour(palette, indices + 4);
    __m128i p2 = lookUpFour(palette, indices + 8), p3 = lookUpFour(palette, indices + 12);
    storeFortyEight(rgb, p0, p1, p2, p3);
  }
  return done;
}

// Returns how many pixels it did: a multiple of 16. One table load for
// every two pixels, and the indices come 8 at a time through a register.
__attribute__((target("ssse3"))) size_t palettePairsToRgbSsse3(const unsigned char* indices,
                                                               const uint64_t* pairs, unsigned char* rgb,
                                                               size_t count) {
  size_t done = 0;
  for (; done + 16 <= count; done += 16, indices += 16, rgb += 48) {
    uint64_t low, high;  // x86 is little-endian: the first index is the low byte
    std::memcpy(&low, indices, 8);
    std::memcpy(&high, indices + 8, 8);
    __m128i p0 = lookUpTwoPairs(pairs, static_cast<uint32_t>(low));
    __m128i p1 = lookUpTwoPairs(pairs, static_cast<uint32_t>(low >> 32));
    __m128i p2 = lookUpTwoPairs(pairs, static_cast<uint32_t>(high));
    __m128i p3 = lookUpTwoPairs(pairs, static_cast<uint32_t>(high >> 32));
    storeFortyEight(rgb, p0, p1, p2, p3);
  }
  return done;
}

// 32 pixels (96 bytes) a step, in three 32-byte stores. Shuffles stay within
// 16-byte lanes, and a lane's pixels reach up to 2 bytes past it on either
// side, so each output vector is put together from two loads, 2 bytes before
// and 2 bytes after it. Pixel 0 is done on its own, so that the first load
// before stays inside the buffer. In place, every load comes before the
// store that overwrites any of its bytes, so it still sees them as stored.
__attribute__((target("avx2"))) size_t bgrToRgbAvx2(const unsigned char* bgr, unsigned char* rgb,
                                                    size_t count) {
  // Vector j of a step starts at byte 32j of it; the byte at step position
  // k is a blue (k % 3 == 0), green or red, and takes the byte 2 after it,
  // itself or the byte 2 before it.
  __m256i fromBefore[3], fromAfter[3];
  for (int j = 0; j < 3; j++) {
    alignas(32) char before[32], after[32];
    for (int i = 0; i < 32; i++) {
      int role = (32 * j + i) % 3;
      int source = i + (role == 0 ? 2 : role == 2 ? -2 : 0) - i / 16 * 16;  // within the lane
      bool early = source + 2 < 16;                                         // in the load 2 before
      before[i] = static_cast<char>(early ? source + 2 : Z);
      after[i] = static_cast<char>(early ? Z : source - 2);
    }
    fromBefore[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(before));
    fromAfter[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(after));
  }
  // The last step reads 2 bytes past its end.
  if (count < 34) return 0;
  size_t steps = (count * 3 - 5) / 96;
  bgrToRgbPortable(bgr, rgb, 1);
  const unsigned char* in = bgr + 3;
  unsigned char* out = rgb + 3;
  __m256i b0 = load32(in - 2), a0 = load32(in + 2);
  for (size_t step = 0; step < steps; step++, in += 96, out += 96) {
    __m256i b1 = load32(in + 30), a1 = load32(in + 34);
    store32(out, pickFromTwo(b0, fromBefore[0], a0, fromAfter[0]));
    __m256i b2 = load32(in + 62), a2 = load32(in + 66);
    store32(out + 32, pickFromTwo(b1, fromBefore[1], a1, fromAfter[1]));
    if (step + 1 < steps) b0 = load32(in + 94), a0 = load32(in + 98);
    store32(out + 64, pickFromTwo(b2, fromBefore[2], a2, fromAfter[2]));
  }
  return 1 + steps * 32;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t bgrToRgbAvx512(const unsigned char* bgr,
                                                                             unsigned char* rgb,
                                                                             size_t count) {
  // Every byte moves at most 2 places, so each vector of the output is one byte permute
  // of its own 64 bytes and the next 64, and for up to two places a second of the 64
  // before: one load and one store a vector. A step is three vectors, 64 pixels.
  if (count < kAvx512Leaves) return 0;
  size_t steps = (count * 3 - 64) / 192;
  __m512i index[3], indexBefore[3];
  for (int j = 0; j < 3; j++) {
    index[j] = _mm512_load_si512(kTurn.bytes[j][0]);
    indexBefore[j] = _mm512_load_si512(kTurn.bytes[j][1]);
  }
  constexpr __mmask64 takeBefore[3] = {fromBefore(0), fromBefore(1), fromBefore(2)};
  // In place, the vectors are loaded before a store overwrites them: each is kept for
  // the next one's use.
  __m512i before = _mm512_setzero_si512(), at = _mm512_loadu_si512(bgr);
  for (size_t step = 0; step < steps; step++, bgr += 192, rgb += 192) {
    for (int j = 0; j < 3; j++) {
      // The last step's last vector reads 64 bytes past its end for 2 of them.
      __m512i next = _mm512_loadu_si512(bgr + 64 * j + 64);
      __m512i turned = _mm512_permutex2var_epi8(at, index[j], next);
      turned = _mm512_mask_permutexvar_epi8(turned, takeBefore[j], indexBefore[j], before);
      _mm512_storeu_si512(rgb + 64 * j, turned);
      before = at;
      at = next;
    }
  }
  return steps * 64;
}

// Returns how many it did: a multiple of 32. Each 16 bytes widen to one
// vector of 16 sums.
__attribute__((target("avx2"))) size_t addBytesAvx2(const unsigned char* bytes, uint16_t* sums,
                                                    size_t count) {
  size_t done = 0;
  for (; done + 32 <= count; done += 32, bytes += 32, sums += 32) {
    __m256i low = _mm256_cvtepu8_epi16(load(bytes)), high = _mm256_cvtepu8_epi16(load(bytes + 16));
    __m256i* at = reinterpret_cast<__m256i*>(sums);
    _mm256_storeu_si256(at, _mm256_add_epi16(_mm256_loadu_si256(at), low));
    _mm256_storeu_si256(at + 1, _mm256_add_epi16(_mm256_loadu_si256(at + 1), high));
  }
  return done;
}

// Returns how many it did: a multiple of 16. Each step loads both its vectors
// before it stores, and the sums ahead are not yet changed, so a distance
// shorter than a vector still adds the sums as they were.
__attribute__((target("avx2"))) size_t addAheadAvx2(uint16_t* sums, size_t count, size_t distance) {
  size_t done = 0;
  for (; done + 16 <= count; done += 16, sums += 16) {
    __m256i* at = reinterpret_cast<__m256i*>(sums);
    __m256i ahead = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + distance));
    _mm256_storeu_si256(at, _mm256_add_epi16(_mm256_loadu_si256(at), ahead));
  }
  return done;
}

// 16 pixels (64 bytes in, 48 out) a step. Each lane packs its 4 pixels into
// its first 12 bytes, then a permute puts the two lanes' 24 bytes together.
// The first store's last 8 bytes are spare; the second vector's 24 bytes,
// stored in two pieces, take their place, so no step writes past its end.
__attribute__((target("avx2"))) size_t bgrxToRgbAvx2(const unsigned char* bgrx, unsigned char* rgb,
                                                     size_t count) {
  const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z,  //
                                        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z);
  const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  size_t done = 0;
  for (; done + 16 <= count; done += 16, bgrx += 64, rgb += 48) {
    __m256i first = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(load32(bgrx), pack), together);
    __m256i second = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(load32(bgrx + 32), pack), together);
    store32(rgb, first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 24), _mm256_castsi256_si128(second));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + 40), _mm256_extracti128_si256(second, 1));
  }
  return done;
}

}  // namespace pixel_paths

#else

namespace pixel_paths {

bool haveSsse3() { return false; }
bool haveAvx2() { return false; }
bool haveAvx512() { return false; }
size_t bgrToRgbSsse3(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t bgrToRgbAvx2(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t bgrToRgbAvx512(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t bgrxToRgbSsse3(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t bgrxToRgbAvx2(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t paletteToRgbSsse3(const unsigned char*, const unsigned char*, unsigned char*, size_t) { return 0; }
size_t palettePairsToRgbSsse3(const unsigned char*, const uint64_t*, unsigned char*, size_t) { return 0; }
size_t pickChannelSsse3(const unsigned char*, int, unsigned char*, size_t) { return 0; }
size_t composeRunSsse3(const unsigned char*, const unsigned char*, unsigned char*, size_t) { return 0; }
size_t composeOpaqueRunSsse3(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t addBytesAvx2(const unsigned char*, uint16_t*, size_t) { return 0; }
size_t addAheadAvx2(uint16_t*, size_t, size_t) { return 0; }

}  // namespace pixel_paths

#endif
