// uncompressed_rows.cpp: uncompressed rows of 1 to 32 bits a pixel to R,G,B.
#include "texture/uncompressed_rows.h"

#include <cstring>
#include <new>

#include "texture/pixel_convert.h"
#include "texture/read_failure.h"

UncompressedRows::UncompressedRows(ByteSource& source, const BmpFormat& format, SrgbConversion* profile,
                                   PictureRows& rows)
    : source_(source), format_(format), profile_(profile), rows_(rows) {}

const char* UncompressedRows::start() {
  stride_ = rowStride(format_);
  payload_ = rowPayload(format_);
  rowsPerPiece_ = kPieceBytes / stride_ > 0 ? kPieceBytes / stride_ : 1;
  together_ = source_.needsBuffer() && format_.bitCount == 24 && !format_.topDown &&
              stride_ == static_cast<uint64_t>(format_.width) * 3;
  if (source_.needsBuffer()) {
    // At most a piece, or one row of at most 32768 pixels of 4 bytes.
    buffer_.reset(new (std::nothrow) unsigned char[rowsPerPiece_ * stride_]);
    if (!buffer_) return kOutOfMemory;
  }
  // An 8-bit picture with at least as many pixels as its table of index pairs has
  // bytes goes through that table: there it pays many times over.
  uint64_t pixels = static_cast<uint64_t>(format_.width) * static_cast<uint64_t>(format_.height);
  if (format_.bitCount == 8 && pixels >= kPalettePairs * sizeof(uint64_t)) {
    pairs_.reset(new (std::nothrow) uint64_t[kPalettePairs]);
    if (pairs_) makePalettePairs(format_.palette, pairs_.get());
  }
  return nullptr;
}

// Where picture row y lies in the file: top-down files store the top row first.
uint64_t UncompressedRows::fileRow(uint64_t y) const {
  uint64_t height = static_cast<uint64_t>(format_.height);
  return format_.topDown ? height - 1 - y : y;
}

bool UncompressedRows::step() {
  uint64_t height = static_cast<uint64_t>(format_.height);
  if (nextRow_ >= height) return false;
  // Rows nextRow_ up to the piece's end, bottom row first: in a top-down file, a
  // piece read from its end.
  uint64_t count = height - nextRow_ < rowsPerPiece_ ? height - nextRow_ : rowsPerPiece_;
  uint64_t first = format_.topDown ? fileRow(nextRow_ + count - 1) : nextRow_;
  // The last row of the file need not carry its padding.
  uint64_t bytes = (count - 1) * stride_ + payload_;
  // Rows stored one after another as the taker keeps them (24 bits, no padding, bottom
  // row first) are read where they go if it keeps them together, and the piece's rows
  // are then handed on as one run, turned in place: no copy, one call for the piece.
  unsigned char* space =
      together_ ? rows_.rowsSpace(static_cast<int>(nextRow_), static_cast<int>(count)) : nullptr;
  const unsigned char* piece =
      source_.piece(format_.pixelOffset + first * stride_, bytes, space ? space : buffer_.get());
  if (!piece) {
    // What was read stays; the rest is black, and said to be unread.
    ioError_ = kCannotReadFile;
    for (; nextRow_ < height; nextRow_++) rows_.blackRow(static_cast<int>(nextRow_));
    return false;
  }
  bool stored = format_.bitCount == 24 && !profile_ && !space;
  uint64_t run = space ? count : 1;
  size_t pixels = static_cast<size_t>(run) * static_cast<size_t>(format_.width);
  for (uint64_t i = 0; i < count; i += run) {
    int y = static_cast<int>(nextRow_ + i);
    const unsigned char* src = piece + (fileRow(nextRow_ + i) - first) * stride_;
    if (stored && rows_.storedRow(y, src)) continue;
    unsigned char* dst = space ? space : rows_.rowSpace(y);
    convertRows(src, dst, pixels);
    if (profile_) convertToSrgb(profile_, dst, pixels);
    for (uint64_t done = 0; done < run; done++) rows_.rowDone(y + static_cast<int>(done));
  }
  nextRow_ += count;
  return nextRow_ < height;
}

// A run of pixels longer than a row only ever holds whole 24-bit rows.
void UncompressedRows::convertRows(const unsigned char* src, unsigned char* dst, size_t width) const {
  unsigned bits = format_.bitCount;
  switch (bits) {
    case 8:
      if (pairs_) {
        palettePairsToRgb(src, pairs_.get(), dst, width);
      } else {
        paletteToRgb(src, format_.palette, dst, width);
      }
      break;
    case 1:
    case 2:
    case 4: {
      unsigned indexMask = (1u << bits) - 1;
      for (size_t x = 0; x < width; x++, dst += 3) {
        uint64_t bit = static_cast<uint64_t>(x) * bits;
        // The leftmost pixel sits in the most significant bits of its byte.
        unsigned index = (src[bit >> 3] >> (8 - bits - (bit & 7))) & indexMask;
        std::memcpy(dst, format_.palette + index * 4, 3);
      }
      break;
    }
    case 32:
      if (format_.red.mask == 0xFF0000 && format_.green.mask == 0xFF00 && format_.blue.mask == 0xFF) {
        bgrxToRgb(src, dst, width);
        break;
      }
      [[fallthrough]];
    case 16:
      for (size_t x = 0; x < width; x++, dst += 3, src += bits / 8) {
        uint32_t pixel = bits == 16 ? le16(src) : le32(src);
        dst[0] = channelValue(format_.red, pixel);
        dst[1] = channelValue(format_.green, pixel);
        dst[2] = channelValue(format_.blue, pixel);
      }
      break;
    case 24:
      bgrToRgb(src, dst, width);
      break;
  }
}
