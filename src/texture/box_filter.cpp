// box_filter.cpp: the area-averaging filter that takes a picture down to its
// texture: an exact 2x2 mean for halving, fixed-point area weights otherwise.
#include "texture/box_filter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

template <typename T>
std::unique_ptr<T[]> scratch(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Each axis's weights are fixed point with this many fraction bits: a weighted sum
// of 8-bit values along one axis still fits 32 bits, and over both axes 64.
constexpr int kWeightBits = 24;

// Along one axis, source pixel i starts in output pixel target[i] and gives it
// weight[i]; the rest of its share, spill[i], goes to output pixel target[i] + 1.
// Scaling only down, no source pixel is longer than an output pixel, so it meets
// at most two.
struct Axis {
  std::unique_ptr<int[]> target;
  std::unique_ptr<uint32_t[]> weight;
  std::unique_ptr<uint32_t[]> spill;
};

// Output pixel j covers [j * source, (j + 1) * source) and source pixel i covers
// [i * target, (i + 1) * target), both in units of 1 / (source * target) of the
// axis. A weight is the difference of the rounded cumulative share of its output
// pixel at the ends of its overlap, so each output pixel's weights sum to exactly
// one and a flat area stays exactly flat.
bool makeAxis(int source, int target, Axis& axis) {
  axis.target = scratch<int>(static_cast<size_t>(source));
  axis.weight = scratch<uint32_t>(static_cast<size_t>(source));
  axis.spill = scratch<uint32_t>(static_cast<size_t>(source));
  if (!axis.target || !axis.weight || !axis.spill) return false;
  auto share = [source](long long offset) {
    return static_cast<uint32_t>(((offset << kWeightBits) + source / 2) / source);
  };
  for (int i = 0; i < source; i++) {
    long long start = static_cast<long long>(i) * target, end = start + target;
    long long j = start / source, boundary = (j + 1) * source;
    axis.target[i] = static_cast<int>(j);
    axis.weight[i] = share(std::min(end, boundary) - j * source) - share(start - j * source);
    axis.spill[i] = end > boundary ? share(end - boundary) : 0;
  }
  return true;
}

// One source row reduced across into width + 1 columns of four weighted channel
// sums (the last takes only spills of nothing).
void sumAcross(const unsigned char* row, const Axis& across, int sourceWidth, int width, uint32_t* sums) {
  std::fill(sums, sums + (static_cast<size_t>(width) + 1) * 4, 0);
  for (int i = 0; i < sourceWidth; i++, row += 4) {
    uint32_t* into = sums + static_cast<size_t>(across.target[i]) * 4;
    uint32_t weight = across.weight[i], spill = across.spill[i];
    for (int c = 0; c < 4; c++) {
      into[c] += weight * row[c];
      into[4 + c] += spill * row[c];
    }
  }
}

// Each source row is made and summed across once, then added into the output row
// it starts in and the one it spills into.
bool scaleByAreas(int sourceWidth, int sourceHeight, const RgbaRowSource& rowOf, int width, int height,
                  unsigned char* rgba) {
  Axis across, down;
  size_t channels = static_cast<size_t>(width) * 4;
  auto row = scratch<unsigned char>(static_cast<size_t>(sourceWidth) * 4);
  auto sums = scratch<uint32_t>(channels + 4);
  auto totals = scratch<uint64_t>(2 * channels);
  if (!makeAxis(sourceWidth, width, across) || !makeAxis(sourceHeight, height, down) || !row || !sums ||
      !totals) {
    return false;
  }
  uint64_t *current = totals.get(), *next = totals.get() + channels;
  std::fill(current, current + 2 * channels, 0);
  auto finish = [&](int y) {
    constexpr uint64_t half = uint64_t{1} << (2 * kWeightBits - 1);
    unsigned char* out = rgba + static_cast<size_t>(y) * channels;
    for (size_t i = 0; i < channels; i++)
      out[i] = static_cast<unsigned char>((current[i] + half) >> (2 * kWeightBits));
  };
  int y = 0;
  for (int sourceY = 0; sourceY < sourceHeight; sourceY++) {
    if (down.target[sourceY] != y) {
      finish(y++);
      std::swap(current, next);
      std::fill(next, next + channels, 0);
    }
    rowOf(sourceY, row.get());
    sumAcross(row.get(), across, sourceWidth, width, sums.get());
    uint64_t weight = down.weight[sourceY], spill = down.spill[sourceY];
    for (size_t i = 0; i < channels; i++) current[i] += weight * sums[i];
    if (spill) {
      for (size_t i = 0; i < channels; i++) next[i] += spill * sums[i];
    }
  }
  finish(y);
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

bool boxScaleRgba(int sourceWidth, int sourceHeight, const RgbaRowSource& rowOf, int width, int height,
                  unsigned char* rgba) {
  if (sourceWidth == 2 * width && sourceHeight == 2 * height)
    return halve(sourceWidth, rowOf, width, height, rgba);
  return scaleByAreas(sourceWidth, sourceHeight, rowOf, width, height, rgba);
}
