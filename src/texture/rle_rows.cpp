// rle_rows.cpp: run-length streams, one code at a time. Every code consumes at least
// two bytes, so any stream ends, and work on pixels is bounded by the picture's.
#include "texture/rle_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "texture/read_failure.h"

namespace {

constexpr int kBlackRowsPerStep = 1024;

}  // namespace

RleRows::RleRows(ByteSource& source, const BmpFormat& format, SrgbConversion* profile, PictureRows& rows)
    : source_(source), format_(format), profile_(profile), rows_(rows) {}

const char* RleRows::start() {
  if (source_.needsBuffer()) {
    buffer_.reset(new (std::nothrow) unsigned char[kPieceBytes]);
    if (!buffer_) return kOutOfMemory;
  }
  stream_.reset(new (std::nothrow) StreamBytes(source_, format_.pixelOffset, buffer_.get()));
  return stream_ ? nullptr : kOutOfMemory;
}

bool RleRows::step() {
  // One piece of the stream, or a piece's worth of rows, whichever comes first.
  uint64_t pieces = stream_->piecesFetched();
  int64_t firstRow = y_;
  uint64_t rowBytes = static_cast<uint64_t>(format_.width) * 3;
  while (!ended_ && y_ < format_.height && stream_->piecesFetched() <= pieces + 1 &&
         static_cast<uint64_t>(y_ - firstRow) * rowBytes < kPieceBytes) {
    ended_ = !code();
  }
  if (ended_) {
    if (stream_->failed()) ioError_ = kCannotReadFile;
    // The rows the stream never reached are black, a bounded number a step: a taker
    // may do work for each.
    for (int i = 0; i < kBlackRowsPerStep && y_ < format_.height; i++) nextRow();
  }
  return y_ < format_.height;
}

// One code of the stream; false at its end.
bool RleRows::code() {
  StreamBytes& stream = *stream_;
  // Past the row's end, runs show nothing: only their bytes are passed over.
  if (x_ >= format_.width) stream.skipEncodedRuns(format_.rleBits == 24 ? 4 : 2);
  int count = stream.next();
  int value = stream.next();
  if (value < 0) return false;
  if (count > 0) return encodedRun(count, value);
  switch (value) {
    case 0:  // end of line
      nextRow();
      x_ = 0;
      return true;
    case 1:  // end of bitmap
      return false;
    case 2: {  // delta: move right and up
      int right = stream.next(), up = stream.next();
      if (up < 0) return false;
      x_ += right;
      for (int i = 0; i < up && y_ < format_.height; i++) nextRow();
      x_ = std::min<int64_t>(x_, format_.width);
      return true;
    }
    default:
      return absoluteRun(value);
  }
}

// How many of count pixels from x_ fall inside the row.
int64_t RleRows::visible(int64_t count) const {
  if (x_ >= format_.width) return 0;
  return count < format_.width - x_ ? count : format_.width - x_;
}

// One colour repeated, or for RLE4 two alternating ones.
bool RleRows::encodedRun(int count, int value) {
  if (format_.rleBits == 24) {
    int green = stream_->next(), red = stream_->next();
    if (red < 0) return false;
    unsigned char rgb[3] = {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                            static_cast<unsigned char>(value)};
    for (int64_t i = 0, n = visible(count); i < n; i++) paint(x_ + i, rgb);
  } else {
    bool four = format_.rleBits == 4;
    for (int64_t i = 0, n = visible(count); i < n; i++) {
      unsigned index = !four ? value : (i & 1) ? value & 15 : value >> 4;
      paint(x_ + i, entry(index));
    }
  }
  // Anywhere past the row's end is as good as its end.
  x_ = std::min<int64_t>(x_ + count, format_.width);
  return true;
}

// count literal pixels, padded to 16 bits: those inside the row painted, the rest of
// the bytes passed over.
bool RleRows::absoluteRun(int count) {
  unsigned bits = format_.rleBits;
  uint64_t bytes = (static_cast<uint64_t>(count) * bits + 7) / 8;
  uint64_t padded = bytes + (bytes & 1);
  int64_t shown = visible(count);
  uint64_t shownBytes = (static_cast<uint64_t>(shown) * bits + 7) / 8;
  unsigned char literal[255 * 3];
  uint64_t got = 0;
  while (got < shownBytes) {
    int byte = stream_->next();
    if (byte < 0) break;
    literal[got++] = static_cast<unsigned char>(byte);
  }
  // A stream that ends inside the run still paints the pixels it gave whole.
  int64_t whole = static_cast<int64_t>(bits == 24 ? got / 3 : bits == 8 ? got : got * 2);
  for (int64_t i = 0, n = whole < shown ? whole : shown; i < n; i++) {
    if (bits == 24) {
      const unsigned char* bgr = literal + i * 3;
      unsigned char rgb[3] = {bgr[2], bgr[1], bgr[0]};
      paint(x_ + i, rgb);
    } else {
      unsigned byte = bits == 8 ? literal[i] : literal[i / 2];
      unsigned index = bits == 8 ? byte : (i & 1) ? byte & 15 : byte >> 4;
      paint(x_ + i, entry(index));
    }
  }
  if (got < shownBytes) return false;
  x_ = std::min<int64_t>(x_ + count, format_.width);
  return stream_->skip(padded - shownBytes);
}

void RleRows::paint(int64_t x, const unsigned char* rgb) {
  if (!row_) {
    row_ = rows_.rowSpace(static_cast<int>(y_));
    std::memset(row_, 0, static_cast<size_t>(format_.width) * 3);
  }
  std::memcpy(row_ + x * 3, rgb, 3);
  painted_++;
}

// Gives the current row, painted or black, and moves up to the next.
void RleRows::nextRow() {
  int y = static_cast<int>(y_++);
  if (!row_) {
    rows_.blackRow(y);
    return;
  }
  if (profile_) convertToSrgb(profile_, row_, static_cast<size_t>(format_.width));
  rows_.rowDone(y);
  row_ = nullptr;
}
