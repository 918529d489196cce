// box_filter.cpp: the area-averaging filter: fixed-point area weights along each
// axis, each source row weighted down into per-column sums as it arrives, and
// those summed across once per output row.
#include "texture/box_filter.h"

#include <algorithm>
#include <new>
#include <utility>

#include "texture/pixel_paths.h"
#include "texture/read_failure.h"

namespace {

// Each axis's weights are fixed point with this many fraction bits: the weighted
// sum of 8-bit values down one output row still fits 32 bits, and over both axes 64.
constexpr int kWeightBits = 24;

// Each run of factor pixels of plain sums (channels apart) into one output
// pixel: its sums plus start, shifted down. Each run of 2^folded pixels has
// its sums in its first pixel already.
// Where channel c of the sums is written: in order, or reversed.
size_t outChannel(size_t c, size_t channels, bool reversed) { return reversed ? channels - 1 - c : c; }

template <size_t channels>
void sumBlocks(const uint16_t* plain, size_t factor, int folded, int width, uint32_t start, int shift,
               unsigned char* out, size_t outStep, bool reversed) {
  size_t step = channels << folded;
  for (int x = 0; x < width; x++, out += outStep) {
    uint32_t sums[channels];
    for (size_t c = 0; c < channels; c++) sums[c] = start;
    for (size_t k = 0; k < factor * channels; k += step) {
      for (size_t c = 0; c < channels; c++) sums[c] += plain[k + c];
    }
    plain += factor * channels;
    for (size_t c = 0; c < channels; c++)
      out[outChannel(c, channels, reversed)] = static_cast<unsigned char>(sums[c] >> shift);
  }
}

}  // namespace

void addBytes(const unsigned char* bytes, uint16_t* sums, size_t count) {
  size_t done = 0;
  if (pixel_paths::haveAvx2()) done = pixel_paths::addBytesAvx2(bytes, sums, count);
  pixel_paths::addBytesPortable(bytes + done, sums + done, count - done);
}

void addAhead(uint16_t* sums, size_t count, size_t distance) {
  size_t done = 0;
  if (pixel_paths::haveAvx2()) done = pixel_paths::addAheadAvx2(sums, count, distance);
  pixel_paths::addAheadPortable(sums + done, count - done, distance);
}

// Output pixel j covers [j * source, (j + 1) * source) and source pixel i covers
// [i * target, (i + 1) * target), both in units of 1 / (source * target) of the
// axis. A weight is the difference of the rounded cumulative share of its output
// pixel at the ends of its overlap, so each output pixel's weights sum to exactly
// one. Scaling only down, no source pixel is longer than an output pixel, so it
// meets at most two.
bool BoxFilter::makeAxis(int source, int target, Axis& axis) {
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

int BoxFilter::powerOfTwoFactor(int source, int target) {
  if (source % target != 0) return 0;
  int factor = source / target, shift = 0;
  while ((1 << shift) < factor) shift++;
  // A plain sum of 8-bit values down the rows must fit 16 bits.
  return (1 << shift) == factor && shift > 0 && shift <= 8 ? shift : 0;
}

bool BoxFilter::start(int sourceWidth, int sourceHeight, int channels, bool topRowFirst, int width,
                      int height, RowPlace rowPlace, size_t outStep, bool reversed) {
  sourceWidth_ = sourceWidth, sourceHeight_ = sourceHeight, channels_ = channels;
  width_ = width, height_ = height, topRowFirst_ = topRowFirst, reversed_ = reversed;
  rowPlace_ = std::move(rowPlace), outStep_ = outStep;
  sourceRow_ = outRow_ = 0;
  currentBase_ = nextBase_ = 0;
  size_t columns = static_cast<size_t>(sourceWidth) * static_cast<size_t>(channels);
  downShift_ = powerOfTwoFactor(sourceHeight, height);
  acrossShift_ = powerOfTwoFactor(sourceWidth, width);
  current_ = scratch<uint32_t>(columns);
  next_ = scratch<uint32_t>(columns);
  if (downShift_) {
    plain_ = scratch<uint16_t>(columns);
    if (!plain_) return false;
  }
  totals_ = scratch<uint64_t>((static_cast<size_t>(width) + 1) * static_cast<size_t>(channels));
  return current_ && next_ && totals_ && makeAxis(sourceWidth, width, across_) &&
         makeAxis(sourceHeight, height, down_);
}

void BoxFilter::addRow(const unsigned char* row) { addRowWeights(row, 0); }

void BoxFilter::addUniformRow(unsigned char value) { addRowWeights(nullptr, value); }

// Adds the next row, or a uniform one of value where row is null, then finishes
// the output rows it completes.
void BoxFilter::addRowWeights(const unsigned char* row, unsigned char value) {
  if (sourceRow_ >= sourceHeight_) return;
  if (down_.target[sourceRow_] != outRow_) finishRow();
  uint32_t weight = down_.weight[sourceRow_], spill = down_.spill[sourceRow_];
  if (downShift_) {
    // Every row weighs the same and none spills: the weights wait for the end.
    if (row) {
      size_t columns = static_cast<size_t>(sourceWidth_) * static_cast<size_t>(channels_);
      addBytes(row, plain_.get(), columns);
    } else {
      currentBase_ += value;
    }
  } else if (row) {
    size_t columns = static_cast<size_t>(sourceWidth_) * static_cast<size_t>(channels_);
    uint32_t* current = current_.get();
    for (size_t i = 0; i < columns; i++) current[i] += weight * row[i];
    if (spill) {
      uint32_t* next = next_.get();
      for (size_t i = 0; i < columns; i++) next[i] += spill * row[i];
    }
  } else {
    currentBase_ += weight * value;
    nextBase_ += spill * value;
  }
  if (++sourceRow_ == sourceHeight_) finishRow();
}

// Sums the finished output row's columns across into its pixels, and starts the next.
void BoxFilter::finishRow() {
  int y = topRowFirst_ ? height_ - 1 - outRow_ : outRow_;
  unsigned char* rowOut = rowPlace_(y);
  if (downShift_ && acrossShift_) {
    finishBlocks(rowOut);
  } else {
    finishWeighted(rowOut);
  }
  outRow_++;
}

// Both factors powers of two: each output pixel is a plain mean of a block.
void BoxFilter::finishBlocks(unsigned char* rowOut) {
  size_t channels = static_cast<size_t>(channels_);
  size_t columns = static_cast<size_t>(sourceWidth_) * channels;
  const uint16_t* plain = plain_.get();
  size_t factor = size_t{1} << acrossShift_;
  int shift = downShift_ + acrossShift_;
  uint32_t half = uint32_t{1} << (shift - 1);
  uint32_t base = currentBase_ << acrossShift_;
  // Neighbouring pixels' sums added pairwise, in place, as long as a sum of 8-bit
  // values still fits 16 bits; whatever factor is left is summed in 32.
  int folded = std::min(acrossShift_, 8 - downShift_);
  for (int level = 0; level < folded; level++) {
    size_t distance = channels << level;
    addAhead(plain_.get(), columns - distance, distance);
  }
  switch (channels) {
    case 1:
      sumBlocks<1>(plain, factor, folded, width_, base + half, shift, rowOut, outStep_, reversed_);
      break;
    case 3:
      sumBlocks<3>(plain, factor, folded, width_, base + half, shift, rowOut, outStep_, reversed_);
      break;
    default:
      sumBlocks<4>(plain, factor, folded, width_, base + half, shift, rowOut, outStep_, reversed_);
      break;
  }
  std::fill(plain_.get(), plain_.get() + columns, 0);
  currentBase_ = 0;
}

// The columns' weighted sums across, by each source pixel's share of its output pixels.
void BoxFilter::finishWeighted(unsigned char* rowOut) {
  size_t channels = static_cast<size_t>(channels_);
  size_t columns = static_cast<size_t>(sourceWidth_) * channels;
  if (downShift_) {
    // The plain sums, weighted now as each row would have been.
    uint32_t weight = down_.weight[0];
    uint32_t* current = current_.get();
    const uint16_t* plain = plain_.get();
    for (size_t i = 0; i < columns; i++) current[i] = weight * plain[i];
    currentBase_ *= weight;
    std::fill(plain_.get(), plain_.get() + columns, 0);
  }
  uint64_t* totals = totals_.get();
  std::fill(totals, totals + (static_cast<size_t>(width_) + 1) * channels, 0);
  const uint32_t* column = current_.get();
  for (int i = 0; i < sourceWidth_; i++, column += channels) {
    uint64_t* into = totals + static_cast<size_t>(across_.target[i]) * channels;
    uint64_t weight = across_.weight[i], spill = across_.spill[i];
    for (size_t c = 0; c < channels; c++) {
      uint64_t sum = column[c] + currentBase_;
      into[c] += weight * sum;
      into[channels + c] += spill * sum;
    }
  }
  unsigned char* out = rowOut;
  constexpr uint64_t half = uint64_t{1} << (2 * kWeightBits - 1);
  for (int x = 0; x < width_; x++, out += outStep_) {
    for (size_t c = 0; c < channels; c++)
      out[outChannel(c, channels, reversed_)] =
          static_cast<unsigned char>((totals[static_cast<size_t>(x) * channels + c] + half) >> (2 * kWeightBits));
  }
  std::swap(current_, next_);
  std::fill(next_.get(), next_.get() + columns, 0);
  currentBase_ = nextBase_;
  nextBase_ = 0;
}
