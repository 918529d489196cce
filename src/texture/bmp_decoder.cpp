// bmp_decoder.cpp: our own BMP reader, from memory or from a file.
// One decoder serves both entries; a ByteSource hides where the bytes live.
#include "texture/bmp_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "texture/bmp_format.h"
#include "texture/file_reader.h"
#include "texture/pixel_runs.h"

namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint64_t kMaxInfoHeaderSize = 124;
constexpr int64_t kMaxSide = 32768;
// Rows that are not copied straight into the picture pass through a buffer
// of about this size, so memory use stays small whatever the picture size.
constexpr uint64_t kBounceBytes = 64 * 1024;

// Where the encoded bytes come from: a buffer in memory or an open file.
class ByteSource {
 public:
  explicit ByteSource(uint64_t size) : size_(size) {}
  virtual ~ByteSource() = default;
  uint64_t size() const { return size_; }
  // Copies n bytes starting at offset into dst; false if they are not all there.
  bool read(uint64_t offset, void* dst, uint64_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    return n == 0 || fetch(offset, dst, n);
  }

 private:
  virtual bool fetch(uint64_t offset, void* dst, uint64_t n) = 0;
  uint64_t size_;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const unsigned char* bytes, size_t size) : ByteSource(size), bytes_(bytes) {}

 private:
  bool fetch(uint64_t offset, void* dst, uint64_t n) override {
    std::memcpy(dst, bytes_ + offset, n);
    return true;
  }
  const unsigned char* bytes_;
};

// Reads through the platform's file reader straight into the caller's buffer.
class FileSource : public ByteSource {
 public:
  explicit FileSource(FileReader* file) : ByteSource(fileReaderSize(file)), file_(file) {}

 private:
  bool fetch(uint64_t offset, void* dst, uint64_t n) override { return readFileAt(file_, offset, dst, n); }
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
  int64_t width = 0;
  int64_t height = 0;  // always positive; topDown tells the row order
  bool topDown = false;
  unsigned bitCount = 0;
  uint32_t compression = kRgb;
  uint64_t pixelOffset = 0;
  // Palette as R,G,B,0 (4 bytes an entry, as paletteToRgb takes it);
  // indices the file's palette lacks stay black.
  unsigned char palette[256 * 4] = {};
  Channel red, green, blue;
};

// Parses and checks the headers and reads the palette. Returns null on
// success, else the reason for refusing.
const char* readFormat(ByteSource& source, BmpFormat* format) {
  unsigned char head[kFileHeaderSize + kMaxInfoHeaderSize + 16] = {};
  uint64_t headBytes = source.size() < sizeof head ? source.size() : sizeof head;
  if (headBytes < kFileHeaderSize + 4) return "file too short for a BMP header";
  if (!source.read(0, head, headBytes)) return "cannot read file";
  if (head[0] != 'B' || head[1] != 'M') return "not a BMP file";

  uint64_t pixelOffset = le32(head + 10);
  uint32_t headerSize = le32(head + 14);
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
  if (headBytes < kFileHeaderSize + headerSize) return "file too short for its header";

  const unsigned char* info = head + kFileHeaderSize;
  bool os2v1 = headerSize == 12;
  bool os2v2 = headerSize == 16 || headerSize == 64;
  int64_t width, height;
  unsigned planes;
  uint32_t colorsUsed = 0;
  if (os2v1) {
    width = le16(info + 4);
    height = le16(info + 6);
    planes = le16(info + 8);
    format->bitCount = le16(info + 10);
  } else {
    width = static_cast<int32_t>(le32(info + 4));
    height = static_cast<int32_t>(le32(info + 8));
    planes = le16(info + 12);
    format->bitCount = le16(info + 14);
    // The 16-byte OS/2 2.x header stops here; the rest defaults to 0.
    if (headerSize >= 40) {
      format->compression = le32(info + 16);
      colorsUsed = le32(info + 32);
    }
  }
  if (planes != 1) return "bad number of planes";

  uint32_t compression = format->compression;
  if (os2v2 && compression == kBitfields) return "Huffman 1D compression is not supported";
  if (os2v2 && compression == kJpeg) return "RLE24 compression is not supported";
  if (compression == kJpeg) return "embedded JPEG is not supported";
  if (compression == kPng) return "embedded PNG is not supported";
  bool bitfields = compression == kBitfields || compression == kAlphaBitfields;
  if (compression > kAlphaBitfields || (os2v2 && bitfields)) return "unknown compression";

  unsigned bits = format->bitCount;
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
  if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) ||
      (bitfields && bits != 16 && bits != 32)) {
    return "bit count does not suit the compression";
  }

  if (height < 0) {
    format->topDown = true;
    height = -height;
  }
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
    return "width or height out of range";
  }
  if (format->topDown && (compression == kRle8 || compression == kRle4)) {
    return "top-down bitmap cannot be RLE-compressed";
  }
  format->width = width;
  format->height = height;

  // We do not apply colour profiles. A picture that embeds its own may need
  // it for the right colours, so it is refused rather than shown wrong.
  // (A linked profile names another file, which we never open.)
  if (headerSize == 124 && le32(info + 56) == kProfileEmbedded) {
    return "embedded colour profile is not supported";
  }

  // Colour masks: after a 40-byte header they follow it; later headers hold them.
  uint64_t masksEnd = kFileHeaderSize + headerSize;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (bitfields) {
    unsigned maskCount = compression == kAlphaBitfields ? 4 : 3;
    if (headerSize == 40) {
      masksEnd += 4 * maskCount;
      if (headBytes < masksEnd) return "file too short for its colour masks";
    } else if (headerSize == 52) {
      maskCount = 3;
    } else {
      maskCount = 4;
    }
    for (unsigned i = 0; i < maskCount; i++) masks[i] = le32(info + 40 + 4 * i);
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  if (bits == 16 && ((masks[0] | masks[1] | masks[2] | masks[3]) >> 16)) {
    return "colour mask wider than the pixel";
  }
  Channel alpha;
  if (!makeChannel(masks[0], &format->red) || !makeChannel(masks[1], &format->green) ||
      !makeChannel(masks[2], &format->blue) || !makeChannel(masks[3], &alpha)) {
    return "colour mask is not contiguous";
  }
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]) ||
      (masks[3] & (masks[0] | masks[1] | masks[2]))) {
    return "colour masks overlap";
  }

  if (pixelOffset < masksEnd) return "pixel data offset inside the headers";
  if (pixelOffset >= source.size()) return "pixel data offset beyond the end of the file";
  format->pixelOffset = pixelOffset;

  if (bits <= 8) {
    // The palette sits between the headers and the pixels; entries beyond
    // what the file declares, what the bit count can index, or what fits
    // before the pixels are left black.
    uint64_t entrySize = os2v1 ? 3 : 4;
    uint64_t entries = 1u << bits;
    if (colorsUsed != 0 && colorsUsed < entries) entries = colorsUsed;
    uint64_t room = (pixelOffset - masksEnd) / entrySize;
    if (room < entries) entries = room;
    unsigned char raw[256 * 4];
    if (!source.read(masksEnd, raw, entries * entrySize)) return "cannot read file";
    for (uint64_t i = 0; i < entries; i++) {
      const unsigned char* entry = raw + i * entrySize;  // stored B, G, R
      format->palette[i * 4 + 0] = entry[2];
      format->palette[i * 4 + 1] = entry[1];
      format->palette[i * 4 + 2] = entry[0];
    }
  }
  return nullptr;
}

// Bytes per row in the file: rows are padded to a multiple of 4 bytes.
uint64_t rowStride(const BmpFormat& format) {
  return (static_cast<uint64_t>(format.width) * format.bitCount + 31) / 32 * 4;
}

// Bytes of a row that hold pixels, without the padding.
uint64_t rowPayload(const BmpFormat& format) {
  return (static_cast<uint64_t>(format.width) * format.bitCount + 7) / 8;
}

RgbImage* allocImage(int64_t width, int64_t height) {
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
  if (bytes > SIZE_MAX) return nullptr;
  RgbImage* image = static_cast<RgbImage*>(std::malloc(sizeof(RgbImage)));
  if (!image) return nullptr;
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
  if (!image->data) {
    std::free(image);
    return nullptr;
  }
  return image;
}

// Converts one row of uncompressed file pixels into R,G,B.
void convertRow(const BmpFormat& format, const unsigned char* src, unsigned char* dst) {
  int64_t width = format.width;
  unsigned bits = format.bitCount;
  switch (bits) {
    case 8:
      paletteToRgb(src, format.palette, dst, static_cast<size_t>(width));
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
      std::memcpy(dst, src, static_cast<size_t>(width) * 3);
      swapRedBlue(dst, static_cast<size_t>(width));
      break;
  }
}

// Uncompressed rows: stride is the padded row size in the file.
const char* readRows(ByteSource& source, const BmpFormat& format, RgbImage* image) {
  uint64_t width = static_cast<uint64_t>(format.width);
  uint64_t height = static_cast<uint64_t>(format.height);
  uint64_t rowBytes = width * 3;
  uint64_t stride = rowStride(format);
  uint64_t payload = rowPayload(format);

  if (format.bitCount == 24 && stride == rowBytes && !format.topDown) {
    // The file's rows are the picture's rows: read them straight into place.
    if (!source.read(format.pixelOffset, image->data, rowBytes * height)) return "cannot read file";
    swapRedBlue(image->data, static_cast<size_t>(width * height));
    return nullptr;
  }

  uint64_t rowsPerChunk = kBounceBytes / stride > 0 ? kBounceBytes / stride : 1;
  unsigned char* bounce = static_cast<unsigned char*>(std::malloc(rowsPerChunk * stride));
  if (!bounce) return "out of memory";
  const char* reason = nullptr;
  for (uint64_t first = 0; first < height && !reason; first += rowsPerChunk) {
    uint64_t rows = height - first < rowsPerChunk ? height - first : rowsPerChunk;
    // The last row of the file need not carry its padding.
    uint64_t bytes = (rows - 1) * stride + payload;
    if (!source.read(format.pixelOffset + first * stride, bounce, bytes)) {
      reason = "cannot read file";
      break;
    }
    for (uint64_t i = 0; i < rows; i++) {
      uint64_t fileRow = first + i;
      uint64_t pictureRow = format.topDown ? height - 1 - fileRow : fileRow;
      convertRow(format, bounce + i * stride, image->data + pictureRow * rowBytes);
    }
  }
  std::free(bounce);
  return reason;
}

// Decodes an RLE8 or RLE4 stream. Pixels the stream leaves undefined
// (skipped by delta or end-of-line codes, or after an early end) are black.
// Runs that stray past the picture's edges are clipped, and every step
// consumes at least two bytes, so any stream terminates.
void decodeRle(const unsigned char* stream, uint64_t size, const BmpFormat& format, RgbImage* image) {
  bool fourBit = format.compression == kRle4;
  int64_t width = format.width;
  int64_t height = format.height;
  std::memset(image->data, 0, static_cast<size_t>(width * height * 3));
  auto put = [&](int64_t x, int64_t y, unsigned index) {
    if (x < width && y < height) {
      std::memcpy(image->data + (y * width + x) * 3, format.palette + index * 4, 3);
    }
  };

  int64_t x = 0, y = 0;
  uint64_t at = 0;
  while (at + 2 <= size && y < height) {
    unsigned count = stream[at];
    unsigned value = stream[at + 1];
    at += 2;
    if (count > 0) {
      // Encoded run: one index repeated, or for RLE4 two alternating ones.
      for (unsigned i = 0; i < count; i++) {
        unsigned index = !fourBit ? value : (i & 1) ? value & 15 : value >> 4;
        put(x + i, y, index);
      }
      x += count;
    } else if (value == 0) {  // end of line
      x = 0;
      y++;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: move right and up
      if (at + 2 > size) break;
      x += stream[at];
      y += stream[at + 1];
      at += 2;
    } else {  // absolute run of `value` literal indices, padded to 16 bits
      uint64_t bytes = fourBit ? (value + 1) / 2 : value;
      for (unsigned i = 0; i < value; i++) {
        uint64_t byteAt = at + (fourBit ? i / 2 : i);
        if (byteAt >= size) break;
        unsigned byte = stream[byteAt];
        unsigned index = !fourBit ? byte : (i & 1) ? byte & 15 : byte >> 4;
        put(x + i, y, index);
      }
      x += value;
      at += (bytes + 1) & ~1ull;
    }
  }
}

RgbImage* decode(ByteSource& source, const char** reason) {
  BmpFormat format;
  const char* refusal = readFormat(source, &format);
  uint64_t pixels = static_cast<uint64_t>(format.width) * static_cast<uint64_t>(format.height);
  bool rle = format.compression == kRle8 || format.compression == kRle4;
  uint64_t streamBytes = source.size() - format.pixelOffset;

  // The last row of the file need not carry its padding.
  if (!refusal && !rle &&
      streamBytes < (static_cast<uint64_t>(format.height) - 1) * rowStride(format) + rowPayload(format)) {
    refusal = "file too short for its pixel data";
  }
  // An RLE code of two bytes paints at most 255 pixels, so a stream too short
  // to paint every pixel that way is not an honest picture of this size.
  // This keeps a tiny file from making us allocate a huge one.
  if (!refusal && rle && pixels > streamBytes / 2 * 255) {
    refusal = "RLE data too short for the picture size";
  }

  RgbImage* image = nullptr;
  if (!refusal) {
    image = allocImage(format.width, format.height);
    if (!image) refusal = "out of memory";
  }
  if (!refusal && !rle) {
    refusal = readRows(source, format, image);
  }
  if (!refusal && rle) {
    unsigned char* stream = static_cast<unsigned char*>(std::malloc(streamBytes));
    if (!stream) {
      refusal = "out of memory";
    } else if (!source.read(format.pixelOffset, stream, streamBytes)) {
      refusal = "cannot read file";
    } else {
      decodeRle(stream, streamBytes, format, image);
    }
    std::free(stream);
  }

  if (refusal) {
    freeRgbImage(image);
    image = nullptr;
  }
  if (reason) *reason = refusal;
  return image;
}

}  // namespace

RgbImage* decodeBmp(const unsigned char* bytes, size_t size, const char** reason) {
  if (!bytes) size = 0;
  MemorySource source(bytes, size);
  return decode(source, reason);
}

RgbImage* readBmpFile(const char* fileName) {
  if (!fileName) return nullptr;
  const char* reason = nullptr;
  RgbImage* image = nullptr;
  FileReader* file = openFileReader(fileName, &reason);
  if (file) {
    FileSource source(file);
    image = decode(source, &reason);
    closeFileReader(file);
  }
  if (!image) std::fprintf(stderr, "tumble: %s: %s\n", fileName, reason);
  return image;
}
