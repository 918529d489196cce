// bmp_decoder.cpp: our own BMP reader. Rows are decoded in the file's order as
// the bytes arrive, from memory or read from a file in pieces, and handed to a
// PictureRows; the whole-picture entries are one such taker.
#include "texture/bmp_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "texture/bmp_format.h"
#include "texture/color_profile.h"
#include "texture/file_reader.h"
#include "texture/pixel_convert.h"

namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint64_t kMaxInfoHeaderSize = 124;
constexpr int64_t kMaxSide = 32768;
// Bytes read from a file are taken in pieces of about this size, small enough
// to stay in cache while they are converted.
constexpr uint64_t kPieceBytes = 256 * 1024;

// Where the encoded bytes come from: a buffer in memory or an open file.
class ByteSource {
 public:
  explicit ByteSource(uint64_t size) : size_(size) {}
  virtual ~ByteSource() = default;
  uint64_t size() const { return size_; }
  // Whether piece() needs a buffer of its own to read into.
  virtual bool needsBuffer() const = 0;
  // The n bytes at offset: where they lie in memory, or read into buffer (n
  // bytes long); null if they are not all there.
  const unsigned char* piece(uint64_t offset, uint64_t n, unsigned char* buffer) {
    if (offset > size_ || n > size_ - offset) return nullptr;
    return fetch(offset, n, buffer);
  }
  // Copies n bytes at offset into dst; false if they are not all there.
  bool read(uint64_t offset, void* dst, uint64_t n) {
    unsigned char* to = static_cast<unsigned char*>(dst);
    const unsigned char* from = piece(offset, n, to);
    if (from && from != to && n > 0) std::memcpy(to, from, n);
    return from != nullptr;
  }

 private:
  virtual const unsigned char* fetch(uint64_t offset, uint64_t n, unsigned char* buffer) = 0;
  uint64_t size_;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const unsigned char* bytes, size_t size) : ByteSource(size), bytes_(bytes) {}
  bool needsBuffer() const override { return false; }

 private:
  const unsigned char* fetch(uint64_t offset, uint64_t, unsigned char*) override { return bytes_ + offset; }
  const unsigned char* bytes_;
};

// Reads through the platform's file reader straight into the caller's buffer.
// The size is the file's when it was opened: a file that grows is read as it
// was, and one cut short fails the read of what it lost.
class FileSource : public ByteSource {
 public:
  explicit FileSource(FileReader* file) : ByteSource(fileReaderSize(file)), file_(file) {}
  bool needsBuffer() const override { return true; }

 private:
  const unsigned char* fetch(uint64_t offset, uint64_t n, unsigned char* buffer) override {
    return readFileAt(file_, offset, buffer, n) ? buffer : nullptr;
  }
  FileReader* file_;
};

uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One colour channel of a 16- or 32-bit pixel, described by its mask.
struct Channel {
  uint32_t mask = 0;
  unsigned shift = 0;
  uint32_t max = 0;  // mask >> shift; 0 for a channel that is absent
};

// Returns false for a mask whose bits are not one contiguous run.
bool makeChannel(uint32_t mask, Channel* channel) {
  channel->mask = mask;
  channel->shift = 0;
  channel->max = 0;
  if (mask == 0) return true;
  while (!((mask >> channel->shift) & 1)) channel->shift++;
  uint32_t run = mask >> channel->shift;
  if (run & (run + 1)) return false;
  channel->max = run;
  return true;
}

// Scales a channel to 8 bits as v * 255 / max, rounded to nearest.
unsigned char channelValue(const Channel& channel, uint32_t pixel) {
  if (channel.max == 0) return 0;
  uint32_t v = (pixel & channel.mask) >> channel.shift;
  if (channel.max == 255) return static_cast<unsigned char>(v);
  uint64_t twice = 2ull * v * 255 + channel.max;
  return static_cast<unsigned char>(twice / (2ull * channel.max));
}

// Everything the headers say that decoding needs.
struct BmpFormat {
  uint32_t headerSize = 0;
  bool os2v1 = false;  // 12-byte header, 3-byte palette entries
  bool os2v2 = false;  // 16- or 64-byte header
  int64_t width = 0;
  int64_t height = 0;  // always positive; topDown tells the row order
  bool topDown = false;
  unsigned bitCount = 0;
  uint32_t compression = kRgb;
  bool bitfields = false;
  unsigned rleBits = 0;  // 4, 8 or 24 for a run-length encoded picture, else 0
  uint32_t colorsUsed = 0;
  uint64_t masksEnd = 0;  // where the headers and any colour masks end
  uint64_t pixelOffset = 0;
  // An embedded colour profile, if the header names one: where it lies in
  // the file and how many bytes it holds (0 for none), and the intent.
  uint64_t profileOffset = 0;
  uint64_t profileSize = 0;
  uint32_t intent = 0;
  // Palette as R,G,B,0 (4 bytes an entry, as paletteToRgb takes it);
  // indices the file's palette lacks stay black.
  unsigned char palette[256 * 4] = {};
  Channel red, green, blue;
};

// The first bytes of the file: both headers and any masks after them.
struct Head {
  unsigned char bytes[kFileHeaderSize + kMaxInfoHeaderSize + 16] = {};
  uint64_t size = 0;
  const unsigned char* info() const { return bytes + kFileHeaderSize; }
};

// The header's size, the picture's size and depth, and its compression, with
// the combinations the decoder takes. Returns the reason for refusing, or null.
const char* readInfoHeader(ByteSource& source, Head& head, BmpFormat& format) {
  head.size = source.size() < sizeof head.bytes ? source.size() : sizeof head.bytes;
  if (head.size < kFileHeaderSize + 4) return "file too short for a BMP header";
  if (!source.read(0, head.bytes, head.size)) return "cannot read file";
  if (head.bytes[0] != 'B' || head.bytes[1] != 'M') return "not a BMP file";

  format.pixelOffset = le32(head.bytes + 10);
  uint32_t headerSize = format.headerSize = le32(head.bytes + 14);
  switch (headerSize) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      return "unknown header size";
  }
  if (head.size < kFileHeaderSize + headerSize) return "file too short for its header";

  const unsigned char* info = head.info();
  format.os2v1 = headerSize == 12;
  format.os2v2 = headerSize == 16 || headerSize == 64;
  int64_t width, height;
  unsigned planes;
  if (format.os2v1) {
    width = le16(info + 4);
    height = le16(info + 6);
    planes = le16(info + 8);
    format.bitCount = le16(info + 10);
  } else {
    width = static_cast<int32_t>(le32(info + 4));
    height = static_cast<int32_t>(le32(info + 8));
    planes = le16(info + 12);
    format.bitCount = le16(info + 14);
    // The 16-byte OS/2 2.x header stops here; the rest defaults to 0.
    if (headerSize >= 40) {
      format.compression = le32(info + 16);
      format.colorsUsed = le32(info + 32);
    }
  }
  if (planes != 1) return "bad number of planes";

  uint32_t compression = format.compression;
  bool os2v2 = format.os2v2;
  bool rle24 = os2v2 && compression == kJpeg;
  if (os2v2 && compression == kBitfields) return "Huffman 1D compression is not supported";
  if (compression == kJpeg && !rle24) return "embedded JPEG is not supported";
  if (compression == kPng) return "embedded PNG is not supported";
  bool bitfields = format.bitfields = compression == kBitfields || compression == kAlphaBitfields;
  if (compression > kAlphaBitfields || (os2v2 && bitfields)) return "unknown compression";

  unsigned bits = format.bitCount;
  switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return "unsupported bit count";
  }
  if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) || (rle24 && bits != 24) ||
      (bitfields && bits != 16 && bits != 32)) {
    return "bit count does not suit the compression";
  }
  if (compression == kRle8 || compression == kRle4 || rle24) format.rleBits = bits;

  if (height < 0) {
    format.topDown = true;
    height = -height;
  }
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
    return "width or height out of range";
  }
  if (format.topDown && format.rleBits) {
    return "top-down bitmap cannot be RLE-compressed";
  }
  format.width = width;
  format.height = height;

  // An embedded profile sits where the header says, counted from the start
  // of the header. A linked one names another file, which is never opened:
  // such a picture is taken as sRGB.
  if (headerSize == 124 && le32(info + 56) == kProfileEmbedded) {
    format.intent = le32(info + 108);
    format.profileOffset = kFileHeaderSize + le32(info + 112);
    format.profileSize = le32(info + 116);
  }
  return nullptr;
}

// The colour masks of 16- and 32-bit pictures, and where the headers end.
const char* readMasks(const Head& head, BmpFormat& format) {
  // After a 40-byte header they follow it; later headers hold them. An alpha
  // mask may come after them, but the picture's alpha is never used, so its
  // mask is never looked at: a broken one refuses nothing.
  format.masksEnd = kFileHeaderSize + format.headerSize;
  unsigned bits = format.bitCount;
  uint32_t masks[3] = {0, 0, 0};
  if (format.bitfields) {
    if (format.headerSize == 40) {
      format.masksEnd += format.compression == kAlphaBitfields ? 16 : 12;
      if (head.size < format.masksEnd) return "file too short for its colour masks";
    }
    for (unsigned i = 0; i < 3; i++) masks[i] = le32(head.info() + 40 + 4 * i);
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  if (bits == 16 && ((masks[0] | masks[1] | masks[2]) >> 16)) return "colour mask wider than the pixel";
  if (!makeChannel(masks[0], &format.red) || !makeChannel(masks[1], &format.green) ||
      !makeChannel(masks[2], &format.blue)) {
    return "colour mask is not contiguous";
  }
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) return "colour masks overlap";
  return nullptr;
}

// Where the pixels start, and the palette of a picture of 8 bits or fewer.
const char* readPalette(ByteSource& source, BmpFormat& format) {
  uint64_t pixelOffset = format.pixelOffset;
  if (pixelOffset < format.masksEnd) return "pixel data offset inside the headers";
  if (pixelOffset >= source.size()) return "pixel data offset beyond the end of the file";
  if (format.bitCount > 8) return nullptr;
  // The palette sits between the headers and the pixels; entries beyond what
  // the file declares, what the bit count can index, or what fits before the
  // pixels are left black.
  uint64_t entrySize = format.os2v1 ? 3 : 4;
  uint64_t entries = 1u << format.bitCount;
  if (format.colorsUsed != 0 && format.colorsUsed < entries) entries = format.colorsUsed;
  uint64_t room = (pixelOffset - format.masksEnd) / entrySize;
  if (room < entries) entries = room;
  unsigned char raw[256 * 4];
  if (!source.read(format.masksEnd, raw, entries * entrySize)) return "cannot read file";
  for (uint64_t i = 0; i < entries; i++) {
    const unsigned char* entry = raw + i * entrySize;  // stored B, G, R
    format.palette[i * 4 + 0] = entry[2];
    format.palette[i * 4 + 1] = entry[1];
    format.palette[i * 4 + 2] = entry[0];
  }
  return nullptr;
}

// Parses and checks the headers and reads the palette. Returns null on
// success, else the reason for refusing.
const char* readFormat(ByteSource& source, BmpFormat& format) {
  Head head;
  const char* refusal = readInfoHeader(source, head, format);
  if (!refusal) refusal = readMasks(head, format);
  if (!refusal) refusal = readPalette(source, format);
  return refusal;
}

// Bytes per row in the file: rows are padded to a multiple of 4 bytes.
uint64_t rowStride(const BmpFormat& format) {
  return (static_cast<uint64_t>(format.width) * format.bitCount + 31) / 32 * 4;
}

// Bytes of a row that hold pixels, without the padding.
uint64_t rowPayload(const BmpFormat& format) {
  return (static_cast<uint64_t>(format.width) * format.bitCount + 7) / 8;
}

// The embedded profile's conversion to sRGB, or null where there is none to
// apply: no profile, one not all in the file or too large, or unusable.
SrgbConversion* openProfile(ByteSource& source, const BmpFormat& format) {
  uint64_t size = format.profileSize;
  if (size == 0 || size > kColorProfileHeapLimit || format.profileOffset > source.size() ||
      size > source.size() - format.profileOffset) {
    return nullptr;
  }
  SrgbConversion* conversion = nullptr;
  unsigned char* profile = static_cast<unsigned char*>(std::malloc(size));
  if (profile && source.read(format.profileOffset, profile, size)) {
    conversion = openSrgbConversion(profile, size, format.intent);
  }
  std::free(profile);
  return conversion;
}

// An indexed picture's profile applies to its palette entries, once.
void convertPalette(SrgbConversion* conversion, unsigned char* palette) {
  unsigned char packed[256 * 3];
  for (int i = 0; i < 256; i++) std::memcpy(packed + i * 3, palette + i * 4, 3);
  convertToSrgb(conversion, packed, 256);
  for (int i = 0; i < 256; i++) std::memcpy(palette + i * 4, packed + i * 3, 3);
}

// Converts one row of uncompressed file pixels into R,G,B.
void convertRow(const BmpFormat& format, const uint64_t* pairs, const unsigned char* src, unsigned char* dst) {
  int64_t width = format.width;
  unsigned bits = format.bitCount;
  switch (bits) {
    case 8:
      if (pairs) {
        palettePairsToRgb(src, pairs, dst, static_cast<size_t>(width));
      } else {
        paletteToRgb(src, format.palette, dst, static_cast<size_t>(width));
      }
      break;
    case 1:
    case 2:
    case 4: {
      unsigned indexMask = (1u << bits) - 1;
      for (int64_t x = 0; x < width; x++, dst += 3) {
        uint64_t bit = static_cast<uint64_t>(x) * bits;
        // The leftmost pixel sits in the most significant bits of its byte.
        unsigned index = (src[bit >> 3] >> (8 - bits - (bit & 7))) & indexMask;
        std::memcpy(dst, format.palette + index * 4, 3);
      }
      break;
    }
    case 32:
      if (format.red.mask == 0xFF0000 && format.green.mask == 0xFF00 && format.blue.mask == 0xFF) {
        bgrxToRgb(src, dst, static_cast<size_t>(width));
        break;
      }
      [[fallthrough]];
    case 16:
      for (int64_t x = 0; x < width; x++, dst += 3, src += bits / 8) {
        uint32_t pixel = bits == 16 ? le16(src) : le32(src);
        dst[0] = channelValue(format.red, pixel);
        dst[1] = channelValue(format.green, pixel);
        dst[2] = channelValue(format.blue, pixel);
      }
      break;
    case 24:
      bgrToRgb(src, dst, static_cast<size_t>(width));
      break;
  }
}

// Uncompressed rows, a piece of whole rows at a time, each converted straight
// into its place while the piece is in cache, or where storedBgr offered first
// as it is stored.
const char* readRows(ByteSource& source, const BmpFormat& format, SrgbConversion* rowProfile, bool storedBgr,
                     PictureRows& rows) {
  uint64_t width = static_cast<uint64_t>(format.width);
  uint64_t height = static_cast<uint64_t>(format.height);
  uint64_t stride = rowStride(format);
  uint64_t payload = rowPayload(format);
  uint64_t rowsPerPiece = kPieceBytes / stride > 0 ? kPieceBytes / stride : 1;
  unsigned char* buffer = nullptr;
  if (source.needsBuffer()) {
    buffer = static_cast<unsigned char*>(std::malloc(rowsPerPiece * stride));
    if (!buffer) return "out of memory";
  }
  // An 8-bit picture with at least as many pixels as its table of index
  // pairs has bytes goes through that table: there it pays many times over.
  uint64_t* pairs = nullptr;
  if (format.bitCount == 8 && width * height >= kPalettePairs * sizeof(uint64_t)) {
    pairs = static_cast<uint64_t*>(std::malloc(kPalettePairs * sizeof(uint64_t)));
    if (pairs) makePalettePairs(format.palette, pairs);
  }
  // 24-bit rows without padding are stored as the picture holds them, but for
  // the byte order: where the taker keeps its rows together they are read
  // straight into place and turned there, while the piece is in cache.
  bool inPlace = source.needsBuffer() && format.bitCount == 24 && stride == width * 3 && !rowProfile;
  const char* reason = nullptr;
  for (uint64_t first = 0; first < height; first += rowsPerPiece) {
    uint64_t count = height - first < rowsPerPiece ? height - first : rowsPerPiece;
    // The last row of the file need not carry its padding.
    uint64_t bytes = (count - 1) * stride + payload;
    int firstY = static_cast<int>(format.topDown ? height - 1 - first : first);
    unsigned char* place = inPlace ? rows.rowsInPlace(firstY, static_cast<int>(count)) : nullptr;
    if (place) {
      if (!source.read(format.pixelOffset + first * stride, place, bytes)) {
        reason = "cannot read file";
        break;
      }
      bgrToRgb(place, place, static_cast<size_t>(width * count));
      for (uint64_t i = 0; i < count; i++) rows.rowDone(static_cast<int>(first + i));
      continue;
    }
    const unsigned char* piece = source.piece(format.pixelOffset + first * stride, bytes, buffer);
    if (!piece) {
      reason = "cannot read file";
      break;
    }
    for (uint64_t i = 0; i < count; i++) {
      uint64_t fileRow = first + i;
      int y = static_cast<int>(format.topDown ? height - 1 - fileRow : fileRow);
      if (storedBgr && rows.storedRow(y, piece + i * stride)) continue;
      unsigned char* dst = rows.rowSpace(y);
      convertRow(format, pairs, piece + i * stride, dst);
      if (rowProfile) convertToSrgb(rowProfile, dst, static_cast<size_t>(width));
      rows.rowDone(y);
    }
  }
  std::free(pairs);
  std::free(buffer);
  return reason;
}

// The bytes of a run-length stream one at a time, fetched a piece at a time;
// a stream that ends, or a file that can no longer be read, ends it.
class StreamBytes {
 public:
  StreamBytes(ByteSource& source, uint64_t start, unsigned char* buffer)
      : source_(source), next_(start), buffer_(buffer) {}
  // The next byte, or -1 at the end.
  int next() {
    if (at_ == end_ && !refill()) return -1;
    return *at_++;
  }

 private:
  bool refill() {
    uint64_t left = source_.size() - next_;
    uint64_t n = left < kPieceBytes ? left : kPieceBytes;
    const unsigned char* piece = n > 0 ? source_.piece(next_, n, buffer_) : nullptr;
    if (!piece) return false;
    next_ += n;
    at_ = piece;
    end_ = piece + n;
    return true;
  }
  ByteSource& source_;
  uint64_t next_;
  unsigned char* buffer_;
  const unsigned char* at_ = nullptr;
  const unsigned char* end_ = nullptr;
};

// Decodes an RLE4, RLE8 or RLE24 stream as it is read, one row at a time:
// a row is black until the stream paints it, and a row it never paints
// (skipped by delta or end-of-line codes, or after an early end) is given as
// black, never written. Runs that stray past the picture's edges are clipped,
// and every step consumes at least two bytes, so any stream terminates.
class RleRows {
 public:
  RleRows(const BmpFormat& format, SrgbConversion* rowProfile, PictureRows& rows)
      : format_(format), profile_(rowProfile), rows_(rows) {}

  void decode(StreamBytes& stream) {
    unsigned bits = format_.rleBits;
    while (y_ < format_.height) {
      int count = stream.next();
      int code = stream.next();
      if (code < 0) break;
      if (count > 0) {
        // Encoded run: one colour repeated, or for RLE4 two alternating ones.
        if (bits == 24) {
          int green = stream.next(), red = stream.next();
          if (red < 0) break;
          unsigned char rgb[3] = {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                  static_cast<unsigned char>(code)};
          for (int i = 0; i < count; i++) put(x_ + i, rgb);
        } else {
          for (int i = 0; i < count; i++) {
            unsigned index = bits == 8 ? code : (i & 1) ? code & 15 : code >> 4;
            put(x_ + i, entry(index));
          }
        }
        x_ += count;
      } else if (code == 0) {  // end of line
        nextRow();
        x_ = 0;
      } else if (code == 1) {  // end of bitmap
        break;
      } else if (code == 2) {  // delta: move right and up
        int right = stream.next(), up = stream.next();
        if (up < 0) break;
        x_ += right;
        for (int i = 0; i < up && y_ < format_.height; i++) nextRow();
      } else if (!absolute(stream, code)) {
        break;
      }
    }
    while (y_ < format_.height) nextRow();
  }

 private:
  // An absolute run of code literal pixels, padded to 16 bits; false if the
  // stream ends inside it.
  bool absolute(StreamBytes& stream, int code) {
    unsigned bits = format_.rleBits;
    uint64_t bytes = (static_cast<uint64_t>(code) * bits + 7) / 8;
    int byte = 0;
    for (int i = 0; i < code; i++) {
      if (bits == 24) {
        int blue = stream.next(), green = stream.next(), red = stream.next();
        if (red < 0) return false;
        unsigned char rgb[3] = {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                static_cast<unsigned char>(blue)};
        put(x_ + i, rgb);
      } else {
        if (bits == 8 || !(i & 1)) byte = stream.next();
        if (byte < 0) return false;
        unsigned index = bits == 8 ? byte : (i & 1) ? byte & 15 : byte >> 4;
        put(x_ + i, entry(index));
      }
    }
    x_ += code;
    if ((bytes & 1) && stream.next() < 0) return false;
    return true;
  }

  const unsigned char* entry(unsigned index) const { return format_.palette + index * 4; }

  void put(int64_t x, const unsigned char* rgb) {
    if (x >= format_.width) return;
    if (!row_) {
      row_ = rows_.rowSpace(static_cast<int>(y_));
      std::memset(row_, 0, static_cast<size_t>(format_.width) * 3);
    }
    std::memcpy(row_ + x * 3, rgb, 3);
  }

  // Gives the current row, painted or black, and moves up to the next.
  void nextRow() {
    int y = static_cast<int>(y_++);
    if (!row_) {
      rows_.blackRow(y);
      return;
    }
    if (profile_) convertToSrgb(profile_, row_, static_cast<size_t>(format_.width));
    rows_.rowDone(y);
    row_ = nullptr;
  }

  const BmpFormat& format_;
  SrgbConversion* profile_;
  PictureRows& rows_;
  int64_t x_ = 0, y_ = 0;
  unsigned char* row_ = nullptr;  // the current row's space, once painted
};

const char* readRle(ByteSource& source, const BmpFormat& format, SrgbConversion* rowProfile,
                    PictureRows& rows) {
  unsigned char* buffer = nullptr;
  if (source.needsBuffer()) {
    buffer = static_cast<unsigned char*>(std::malloc(kPieceBytes));
    if (!buffer) return "out of memory";
  }
  StreamBytes stream(source, format.pixelOffset, buffer);
  RleRows(format, rowProfile, rows).decode(stream);
  std::free(buffer);
  return nullptr;
}

const char* decode(ByteSource& source, PictureRows& rows) {
  BmpFormat format;
  const char* refusal = readFormat(source, format);
  if (refusal) return refusal;
  bool rle = format.rleBits != 0;
  // The last row of the file need not carry its padding. An RLE stream may
  // be as short as it likes: what it does not paint is black.
  if (!rle && source.size() - format.pixelOffset <
                  (static_cast<uint64_t>(format.height) - 1) * rowStride(format) + rowPayload(format)) {
    return "file too short for its pixel data";
  }
  // A profile applies to an indexed picture's palette, else to each row.
  SrgbConversion* profile = openProfile(source, format);
  if (profile && format.bitCount <= 8) {
    convertPalette(profile, format.palette);
    closeSrgbConversion(profile);
    profile = nullptr;
  }
  // Stored 24-bit rows differ from R,G,B only in order, which a taker that
  // sums them can mend at the end, sparing a pass over every row.
  bool storedBgr = !rle && format.bitCount == 24 && !profile;
  PictureShape shape{static_cast<int>(format.width), static_cast<int>(format.height), format.topDown, rle,
                     storedBgr};
  if (!rows.begin(shape)) {
    closeSrgbConversion(profile);
    return "out of memory";
  }
  refusal = rle ? readRle(source, format, profile, rows) : readRows(source, format, profile, storedBgr, rows);
  closeSrgbConversion(profile);
  return refusal;
}

// The whole picture in one block, each row written where it belongs.
class WholePicture : public PictureRows {
 public:
  ~WholePicture() override { freeRgbImage(image_); }
  // The picture, now the caller's.
  RgbImage* release() {
    RgbImage* image = image_;
    image_ = nullptr;
    return image;
  }
  bool begin(const PictureShape& shape) override {
    rowBytes_ = static_cast<size_t>(shape.width) * 3;
    size_t bytes = rowBytes_ * static_cast<size_t>(shape.height);
    image_ = static_cast<RgbImage*>(std::malloc(sizeof(RgbImage)));
    if (!image_) return false;
    // Zeroed memory is asked of the allocator as such, so that rows never
    // painted (of a huge RLE picture, say) cost no time and, mostly, no memory.
    zeroed_ = shape.mayLeaveBlack;
    topRowFirst_ = shape.topRowFirst;
    image_->width = shape.width;
    image_->height = shape.height;
    image_->data = static_cast<unsigned char*>(zeroed_ ? std::calloc(bytes, 1) : std::malloc(bytes));
    return image_->data != nullptr;
  }
  unsigned char* rowSpace(int y) override { return image_->data + static_cast<size_t>(y) * rowBytes_; }
  void rowDone(int) override {}
  void blackRow(int y) override {
    if (!zeroed_) std::memset(rowSpace(y), 0, rowBytes_);
  }
  // Rows bottom row first are kept in file order; top-down ones are not.
  unsigned char* rowsInPlace(int y, int count) override {
    return y + count <= image_->height && !topRowFirst_ ? rowSpace(y) : nullptr;
  }

 private:
  RgbImage* image_ = nullptr;
  size_t rowBytes_ = 0;
  bool zeroed_ = false;
  bool topRowFirst_ = false;
};

// Opens fileName and decodes it; the reason for a failure, or null.
const char* readFile(const char* fileName, PictureRows& rows) {
  const char* reason = nullptr;
  FileReader* file = openFileReader(fileName, &reason);
  if (!file) return reason;
  FileSource source(file);
  reason = decode(source, rows);
  closeFileReader(file);
  return reason;
}

}  // namespace

bool decodeBmpRows(const unsigned char* bytes, size_t size, PictureRows& rows, const char** reason) {
  if (!bytes) size = 0;
  MemorySource source(bytes, size);
  const char* refusal = decode(source, rows);
  if (reason) *reason = refusal;
  return !refusal;
}

bool readBmpFileRows(const char* fileName, PictureRows& rows) {
  const char* reason = readFile(fileName, rows);
  if (reason) std::fprintf(stderr, "tumble: %s: %s\n", fileName, reason);
  return !reason;
}

RgbImage* decodeBmp(const unsigned char* bytes, size_t size, const char** reason) {
  WholePicture picture;
  return decodeBmpRows(bytes, size, picture, reason) ? picture.release() : nullptr;
}

RgbImage* readBmpFile(const char* fileName) {
  if (!fileName) return nullptr;
  WholePicture picture;
  return readBmpFileRows(fileName, picture) ? picture.release() : nullptr;
}
