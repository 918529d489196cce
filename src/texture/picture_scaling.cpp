// picture_scaling.cpp: the texture size a GL takes, and the box filter that gets a
// picture there: an exact 2x2 mean for halving, fixed-point area weights otherwise.
#include "texture/picture_scaling.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char kNonPowerOfTwo[] = "GL_ARB_texture_non_power_of_two";

bool versionBelowTwo(const char* version) {
  int major = 0;
  for (const char* p = version; p && *p >= '0' && *p <= '9' && major < 100; p++)
    major = major * 10 + (*p - '0');
  return major < 2;
}

// The list is names separated by spaces; a name that merely starts with another is not it.
bool listsExtension(const char* extensions, const char* name) {
  if (!extensions) return false;
  size_t length = std::strlen(name);
  for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
    bool starts = p == extensions || p[-1] == ' ';
    bool ends = p[length] == ' ' || p[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

int largestPowerOfTwoAtMost(int n) {
  int power = 1;
  while (power <= n / 2) power *= 2;
  return power;
}

template <typename T>
std::unique_ptr<T[]> scratch(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Each axis's weights are fixed point with this many fraction bits: a weighted sum
// of 8-bit values along one axis still fits 32 bits, and over both axes 64.
constexpr int kWeightBits = 24;

// For each output pixel along one axis: the source pixels first .. first + count - 1
// it covers and their weights, stored one output pixel after another.
struct Axis {
  std::unique_ptr<int[]> first;
  std::unique_ptr<int[]> count;
  std::unique_ptr<uint32_t[]> weights;
};

// Output pixel j covers source [j * source, (j + 1) * source) in units of 1 / target
// source pixels. A weight is the difference of the rounded cumulative share at the
// ends of its overlap, so each output pixel's weights sum to exactly one and a flat
// area stays exactly flat.
bool makeAxis(int source, int target, Axis& axis) {
  axis.first = scratch<int>(static_cast<size_t>(target));
  axis.count = scratch<int>(static_cast<size_t>(target));
  // Every output boundary splits at most one source pixel in two.
  axis.weights = scratch<uint32_t>(static_cast<size_t>(source) + static_cast<size_t>(target));
  if (!axis.first || !axis.count || !axis.weights) return false;
  auto share = [source](long long offset) {
    return static_cast<uint32_t>(((offset << kWeightBits) + source / 2) / source);
  };
  size_t at = 0;
  for (int j = 0; j < target; j++) {
    long long start = static_cast<long long>(j) * source, end = start + source;
    int first = static_cast<int>(start / target), last = static_cast<int>((end - 1) / target);
    axis.first[j] = first;
    axis.count[j] = last - first + 1;
    for (long long i = first; i <= last; i++) {
      long long from = std::max(i * target, start) - start, to = std::min((i + 1) * target, end) - start;
      axis.weights[at++] = share(to) - share(from);
    }
  }
  return true;
}

// One source row reduced across: each output column's four weighted channel sums.
void sumAcross(const unsigned char* row, const Axis& across, int width, uint32_t* sums) {
  const uint32_t* weight = across.weights.get();
  for (int x = 0; x < width; x++, sums += 4) {
    const unsigned char* p = row + static_cast<size_t>(across.first[x]) * 4;
    uint32_t r = 0, g = 0, b = 0, a = 0;
    for (int k = 0; k < across.count[x]; k++, p += 4, weight++) {
      r += *weight * p[0];
      g += *weight * p[1];
      b += *weight * p[2];
      a += *weight * p[3];
    }
    sums[0] = r, sums[1] = g, sums[2] = b, sums[3] = a;
  }
}

bool scaleByAreas(int sourceWidth, int sourceHeight, const RgbaRowSource& rowOf, int width, int height,
                  unsigned char* rgba) {
  Axis across, down;
  size_t channels = static_cast<size_t>(width) * 4;
  auto row = scratch<unsigned char>(static_cast<size_t>(sourceWidth) * 4);
  auto sums = scratch<uint32_t>(channels);
  auto totals = scratch<uint64_t>(channels);
  if (!makeAxis(sourceWidth, width, across) || !makeAxis(sourceHeight, height, down) || !row || !sums ||
      !totals) {
    return false;
  }
  // A source row on the boundary of two output rows is read and summed once, for both.
  int summedRow = -1;
  const uint32_t* weight = down.weights.get();
  for (int y = 0; y < height; y++, rgba += channels) {
    std::fill(totals.get(), totals.get() + channels, 0);
    for (int k = 0; k < down.count[y]; k++, weight++) {
      int sourceY = down.first[y] + k;
      if (sourceY != summedRow) {
        rowOf(sourceY, row.get());
        sumAcross(row.get(), across, width, sums.get());
        summedRow = sourceY;
      }
      for (size_t i = 0; i < channels; i++) totals[i] += uint64_t{*weight} * sums[i];
    }
    constexpr uint64_t half = uint64_t{1} << (2 * kWeightBits - 1);
    for (size_t i = 0; i < channels; i++)
      rgba[i] = static_cast<unsigned char>((totals[i] + half) >> (2 * kWeightBits));
  }
  return true;
}

// Output pixel x of width is the rounded mean of pixels 2x and 2x + 1 of both rows.
void averageFour(const unsigned char* bottom, const unsigned char* top, unsigned char* out, size_t width) {
  size_t x = 0;
#if defined(__SSE2__)
  // Four output pixels a step: 16-bit sums of the two rows, then of neighbouring pixels.
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto pairs = [&](const unsigned char* b, const unsigned char* t) {
    __m128i lowB = load(b), highB = load(b + 16), lowT = load(t), highT = load(t + 16);
    __m128i p01 = _mm_add_epi16(_mm_unpacklo_epi8(lowB, zero), _mm_unpacklo_epi8(lowT, zero));
    __m128i p23 = _mm_add_epi16(_mm_unpackhi_epi8(lowB, zero), _mm_unpackhi_epi8(lowT, zero));
    __m128i p45 = _mm_add_epi16(_mm_unpacklo_epi8(highB, zero), _mm_unpacklo_epi8(highT, zero));
    __m128i p67 = _mm_add_epi16(_mm_unpackhi_epi8(highB, zero), _mm_unpackhi_epi8(highT, zero));
    __m128i first = _mm_add_epi16(_mm_unpacklo_epi64(p01, p23), _mm_unpackhi_epi64(p01, p23));
    __m128i second = _mm_add_epi16(_mm_unpacklo_epi64(p45, p67), _mm_unpackhi_epi64(p45, p67));
    first = _mm_srli_epi16(_mm_add_epi16(first, two), 2);
    second = _mm_srli_epi16(_mm_add_epi16(second, two), 2);
    return _mm_packus_epi16(first, second);
  };
  for (; x + 4 <= width; x += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), pairs(bottom + x * 8, top + x * 8));
  }
#endif
  for (; x < width; x++) {
    for (size_t c = 0; c < 4; c++) {
      size_t s = x * 8 + c;
      out[x * 4 + c] = static_cast<unsigned char>((bottom[s] + bottom[s + 4] + top[s] + top[s + 4] + 2) >> 2);
    }
  }
}

// Halving both sides, the common case of a picture twice the largest texture.
bool halve(int sourceWidth, const RgbaRowSource& rowOf, int width, int height, unsigned char* rgba) {
  size_t rowBytes = static_cast<size_t>(sourceWidth) * 4;
  auto rows = scratch<unsigned char>(2 * rowBytes);
  if (!rows) return false;
  unsigned char *bottom = rows.get(), *top = rows.get() + rowBytes;
  for (int y = 0; y < height; y++, rgba += static_cast<size_t>(width) * 4) {
    rowOf(2 * y, bottom);
    rowOf(2 * y + 1, top);
    averageFour(bottom, top, rgba, static_cast<size_t>(width));
  }
  return true;
}

}  // namespace

TextureLimits textureLimitsFrom(int maxSize, const char* version, const char* extensions) {
  bool powerOfTwoOnly = versionBelowTwo(version) && !listsExtension(extensions, kNonPowerOfTwo);
  return {maxSize, powerOfTwoOnly};
}

TextureSize fitTextureSize(int width, int height, const TextureLimits& limits) {
  int maxSize = std::max(limits.maxSize, 1);
  if (limits.powerOfTwoOnly) {
    // Each side down to a power of two on its own, the nearest below rather than
    // the nearest: the filter then only ever averages, and no side loses more
    // than half its pixels. The sides' ratio changes by less than two either
    // way; halving both together while one is too long keeps that ratio.
    int w = largestPowerOfTwoAtMost(width), h = largestPowerOfTwoAtMost(height);
    while (w > maxSize || h > maxSize) w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    return {w, h};
  }
  if (width <= maxSize && height <= maxSize) return {width, height};
  // The longer side becomes maxSize and the shorter keeps the ratio, to the nearest pixel.
  long long longer = std::max(width, height), shorter = std::min(width, height);
  int scaled = std::clamp(static_cast<int>((2 * shorter * maxSize + longer) / (2 * longer)), 1, maxSize);
  return width >= height ? TextureSize{maxSize, scaled} : TextureSize{scaled, maxSize};
}

TextureSize chooseTextureSize(int width, int height, TextureLimits limits,
                              const std::function<bool(int width, int height)>& accepts) {
  for (;;) {
    TextureSize size = fitTextureSize(width, height, limits);
    if ((size.width == 1 && size.height == 1) || accepts(size.width, size.height)) return size;
    limits.maxSize = std::max(size.width, size.height) / 2;
  }
}

bool boxScaleRgba(int sourceWidth, int sourceHeight, const RgbaRowSource& rowOf, int width, int height,
                  unsigned char* rgba) {
  if (sourceWidth == 2 * width && sourceHeight == 2 * height)
    return halve(sourceWidth, rowOf, width, height, rgba);
  return scaleByAreas(sourceWidth, sourceHeight, rowOf, width, height, rgba);
}
