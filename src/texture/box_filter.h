// box_filter.h: the area-averaging filter that scales a picture down to its
// texture, fed the picture's rows one at a time as they are decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The filter's inner loops, vector ones where the CPU has them (pixel_paths.h):
// Adds each of count bytes to its 16-bit sum: sums[i] += bytes[i], wrapping.
void addBytes(const unsigned char* bytes, uint16_t* sums, size_t count);
// Adds to each of the first count sums the one distance after it, in order:
// sums[i] += sums[i + distance], wrapping; sums holds count + distance.
void addAhead(uint16_t* sums, size_t count, size_t distance);

// Each output pixel is the mean of the source area it covers, each channel
// apart, rounded to nearest; a flat area stays exactly flat. Holds a few rows
// of sums, never the source at full size.
class BoxFilter {
 public:
  // Where output row y (0 = the bottom row) is written, asked once for each row, in
  // the rows' order, when the row is done.
  using RowPlace = std::function<unsigned char*(int y)>;
  // Scales a sourceWidth x sourceHeight picture of channels bytes a pixel (1,
  // 3 or 4) down to width x height (each at most the source's, at least 1). Its
  // rows come in order, bottom row first, or top row first if topRowFirst.
  // Output pixel (x, y) has its channels written at rowPlace(y) + x * outStep, in the
  // rows' order, or the reverse order if reversed (B,G,R rows give R,G,B). False if
  // the scratch cannot be allocated.
  bool start(int sourceWidth, int sourceHeight, int channels, bool topRowFirst, int width, int height,
             RowPlace rowPlace, size_t outStep, bool reversed = false);
  // The next source row: sourceWidth * channels bytes.
  void addRow(const unsigned char* row);
  // The next source row, every byte of it value: no more work than its count.
  void addUniformRow(unsigned char value);

 private:
  void addRowWeights(const unsigned char* row, unsigned char value);
  void finishRow();
  void finishBlocks(unsigned char* rowOut);
  void finishWeighted(unsigned char* rowOut);

  // Along one axis, source pixel i starts in output pixel target[i] and gives
  // it weight[i]; the rest of its share, spill[i], goes to output pixel
  // target[i] + 1.
  struct Axis {
    std::unique_ptr<int[]> target;
    std::unique_ptr<uint32_t[]> weight;
    std::unique_ptr<uint32_t[]> spill;
  };
  bool makeAxis(int source, int target, Axis& axis);

  // 0, or log2 of the axis's factor where the source is a power of two times
  // the output (the common case): then sums need no weights, only a shift.
  static int powerOfTwoFactor(int source, int target);

  Axis across_, down_;
  int downShift_ = 0, acrossShift_ = 0;
  int sourceWidth_ = 0, sourceHeight_ = 0, channels_ = 0, width_ = 0, height_ = 0;
  bool topRowFirst_ = false, reversed_ = false;
  RowPlace rowPlace_;
  size_t outStep_ = 0;
  int sourceRow_ = 0;  // rows taken so far
  int outRow_ = 0;     // the output row being summed, counted in the rows' order
  // Each source column's weighted sum down the output row being summed and
  // into the next, plus what uniform rows gave every column; with a
  // power-of-two factor down, plain sums of the bytes instead.
  std::unique_ptr<uint32_t[]> current_, next_;
  std::unique_ptr<uint16_t[]> plain_;
  uint32_t currentBase_ = 0, nextBase_ = 0;
  std::unique_ptr<uint64_t[]> totals_;  // one output row's sums across
};
