// bmp_decoder.cpp: our own BMP reader, from memory or from a file.
// One decoder serves both entries; a ByteSource hides where the bytes live.
#include "texture/bmp_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "texture/bmp_format.h"
#include "texture/color_profile.h"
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
  // All size() bytes, where they are in memory; else null, and read() fetches them.
  virtual const unsigned char* view() const { return nullptr; }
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
  const unsigned char* view() const override { return bytes_; }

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
  unsigned rleBits = 0;  // 4, 8 or 24 for a run-length encoded picture, else 0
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
  bool rle24 = os2v2 && compression == kJpeg;
  if (os2v2 && compression == kBitfields) return "Huffman 1D compression is not supported";
  if (compression == kJpeg && !rle24) return "embedded JPEG is not supported";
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
  if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) || (rle24 && bits != 24) ||
      (bitfields && bits != 16 && bits != 32)) {
    return "bit count does not suit the compression";
  }
  if (compression == kRle8 || compression == kRle4 || rle24) format->rleBits = bits;

  if (height < 0) {
    format->topDown = true;
    height = -height;
  }
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
    return "width or height out of range";
  }
  if (format->topDown && format->rleBits) {
    return "top-down bitmap cannot be RLE-compressed";
  }
  format->width = width;
  format->height = height;

  // An embedded profile sits where the header says, counted from the start
  // of the header. A linked one names another file, which is never opened:
  // such a picture is taken as sRGB.
  if (headerSize == 124 && le32(info + 56) == kProfileEmbedded) {
    format->intent = le32(info + 108);
    format->profileOffset = kFileHeaderSize + le32(info + 112);
    format->profileSize = le32(info + 116);
  }

  // Colour masks: after a 40-byte header they follow it; later headers hold
  // them. An alpha mask may come after them, but the picture's alpha is never
  // used, so its mask is never looked at: a broken one refuses nothing.
  uint64_t masksEnd = kFileHeaderSize + headerSize;
  uint32_t masks[3] = {0, 0, 0};
  if (bitfields) {
    if (headerSize == 40) {
      masksEnd += compression == kAlphaBitfields ? 16 : 12;
      if (headBytes < masksEnd) return "file too short for its colour masks";
    }
    for (unsigned i = 0; i < 3; i++) masks[i] = le32(info + 40 + 4 * i);
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  if (bits == 16 && ((masks[0] | masks[1] | masks[2]) >> 16)) return "colour mask wider than the pixel";
  if (!makeChannel(masks[0], &format->red) || !makeChannel(masks[1], &format->green) ||
      !makeChannel(masks[2], &format->blue)) {
    return "colour mask is not contiguous";
  }
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) return "colour masks overlap";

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

// Zeroed memory is asked of the allocator as such, so that pixels never
// painted (of a huge RLE picture, say) cost no time and, mostly, no memory.
RgbImage* allocImage(int64_t width, int64_t height, bool zeroed) {
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
  if (bytes > SIZE_MAX) return nullptr;
  RgbImage* image = static_cast<RgbImage*>(std::malloc(sizeof(RgbImage)));
  if (!image) return nullptr;
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  void* data = zeroed ? std::calloc(static_cast<size_t>(bytes), 1) : std::malloc(static_cast<size_t>(bytes));
  image->data = static_cast<unsigned char*>(data);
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
      bgrToRgb(src, dst, static_cast<size_t>(width));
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
  bool contiguous = format.bitCount == 24 && stride == rowBytes && !format.topDown;

  if (const unsigned char* pixels = source.view()) {
    // Rows convert straight from the file's bytes: one pass over them, and
    // no copy on the way.
    pixels += format.pixelOffset;
    if (contiguous) {
      bgrToRgb(pixels, image->data, static_cast<size_t>(width * height));
      return nullptr;
    }
    // An 8-bit picture with at least as many pixels as its table of index
    // pairs has bytes goes through that table: there it pays many times
    // over, and memory stays within the picture and the file's size.
    uint64_t* pairs = nullptr;
    if (format.bitCount == 8 && width * height >= kPalettePairs * sizeof(uint64_t)) {
      pairs = static_cast<uint64_t*>(std::malloc(kPalettePairs * sizeof(uint64_t)));
      if (pairs) makePalettePairs(format.palette, pairs);
    }
    for (uint64_t fileRow = 0; fileRow < height; fileRow++) {
      uint64_t pictureRow = format.topDown ? height - 1 - fileRow : fileRow;
      const unsigned char* src = pixels + fileRow * stride;
      unsigned char* dst = image->data + pictureRow * rowBytes;
      if (pairs) {
        palettePairsToRgb(src, pairs, dst, static_cast<size_t>(width));
      } else {
        convertRow(format, src, dst);
      }
    }
    std::free(pairs);
    return nullptr;
  }

  if (contiguous) {
    // The file's rows are the picture's rows: read them straight into place
    // in one go, then swap. (Reading in cache-sized pieces and swapping each
    // while hot was tried, and measured slower here: the swap is bound by
    // its shuffles, not by memory, and each piece costs a system call.)
    if (!source.read(format.pixelOffset, image->data, rowBytes * height)) return "cannot read file";
    bgrToRgb(image->data, image->data, static_cast<size_t>(width * height));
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

// Decodes an RLE4, RLE8 or RLE24 stream into the picture, which starts
// black: pixels the stream leaves undefined (skipped by delta or end-of-line
// codes, or after an early end) stay so. Runs that stray past the picture's
// edges are clipped, and every step consumes at least two bytes, so any
// stream terminates.
void decodeRle(const unsigned char* stream, uint64_t size, const BmpFormat& format, RgbImage* image) {
  unsigned bits = format.rleBits;
  int64_t width = format.width;
  int64_t height = format.height;
  auto put = [&](int64_t x, int64_t y, const unsigned char* rgb) {
    if (x < width && y < height) std::memcpy(image->data + (y * width + x) * 3, rgb, 3);
  };
  // The colour of an index, or of 3 stored bytes B,G,R.
  auto entry = [&](unsigned index) { return format.palette + index * 4; };
  auto stored = [](const unsigned char* bgr, unsigned char* rgb) {
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
    return rgb;
  };

  int64_t x = 0, y = 0;
  uint64_t at = 0;
  while (at + 2 <= size && y < height) {
    unsigned count = stream[at];
    unsigned code = stream[at + 1];
    if (count > 0) {
      // Encoded run: one colour repeated, or for RLE4 two alternating ones.
      if (bits == 24) {
        if (at + 4 > size) break;
        unsigned char rgb[3];
        stored(stream + at + 1, rgb);
        for (unsigned i = 0; i < count; i++) put(x + i, y, rgb);
        at += 4;
      } else {
        for (unsigned i = 0; i < count; i++) {
          unsigned index = bits == 8 ? code : (i & 1) ? code & 15 : code >> 4;
          put(x + i, y, entry(index));
        }
        at += 2;
      }
      x += count;
      continue;
    }
    at += 2;
    if (code == 0) {  // end of line
      x = 0;
      y++;
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta: move right and up
      if (at + 2 > size) break;
      x += stream[at];
      y += stream[at + 1];
      at += 2;
    } else {  // absolute run of `code` literal pixels, padded to 16 bits
      uint64_t bytes = (static_cast<uint64_t>(code) * bits + 7) / 8;
      for (unsigned i = 0; i < code; i++) {
        if (bits == 24) {
          if (at + 3 * i + 3 > size) break;
          unsigned char rgb[3];
          put(x + i, y, stored(stream + at + 3 * i, rgb));
        } else {
          uint64_t byteAt = at + (bits == 4 ? i / 2 : i);
          if (byteAt >= size) break;
          unsigned byte = stream[byteAt];
          unsigned index = bits == 8 ? byte : (i & 1) ? byte & 15 : byte >> 4;
          put(x + i, y, entry(index));
        }
      }
      x += code;
      at += (bytes + 1) & ~1ull;
    }
  }
}

const char* readRle(ByteSource& source, const BmpFormat& format, RgbImage* image) {
  uint64_t streamBytes = source.size() - format.pixelOffset;
  if (const unsigned char* bytes = source.view()) {
    decodeRle(bytes + format.pixelOffset, streamBytes, format, image);
    return nullptr;
  }
  unsigned char* stream = static_cast<unsigned char*>(std::malloc(streamBytes));
  if (!stream) return "out of memory";
  const char* reason = nullptr;
  if (source.read(format.pixelOffset, stream, streamBytes)) {
    decodeRle(stream, streamBytes, format, image);
  } else {
    reason = "cannot read file";
  }
  std::free(stream);
  return reason;
}

// Brings the picture to sRGB with its embedded colour profile. A profile that
// is not all in the file, or cannot be used, leaves the pixels as stored.
void applyProfile(ByteSource& source, const BmpFormat& format, RgbImage* image) {
  uint64_t size = format.profileSize;
  if (size == 0 || size > kColorProfileHeapLimit || format.profileOffset > source.size() ||
      size > source.size() - format.profileOffset) {
    return;
  }
  unsigned char* profile = static_cast<unsigned char*>(std::malloc(size));
  if (profile && source.read(format.profileOffset, profile, size)) {
    size_t pixels = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    convertToSrgb(profile, size, format.intent, image->data, pixels);
  }
  std::free(profile);
}

RgbImage* decode(ByteSource& source, const char** reason) {
  BmpFormat format;
  const char* refusal = readFormat(source, &format);
  bool rle = format.rleBits != 0;

  // The last row of the file need not carry its padding. An RLE stream may
  // be as short as it likes: what it does not paint is black.
  if (!refusal && !rle &&
      source.size() - format.pixelOffset <
          (static_cast<uint64_t>(format.height) - 1) * rowStride(format) + rowPayload(format)) {
    refusal = "file too short for its pixel data";
  }

  RgbImage* image = nullptr;
  if (!refusal) {
    image = allocImage(format.width, format.height, rle);
    if (!image) refusal = "out of memory";
  }
  if (!refusal) refusal = rle ? readRle(source, format, image) : readRows(source, format, image);
  if (!refusal) applyProfile(source, format, image);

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
    // A file mapped into memory decodes like bytes in memory, read once
    // and never copied. (A pread into a new block and a second pass to
    // convert it cost half as much again as the read alone, here.) Where it
    // cannot be mapped, it is read in pieces.
    const unsigned char* mapped = mapFileReader(file);
    if (mapped) {
      MemorySource source(mapped, static_cast<size_t>(fileReaderSize(file)));
      image = decode(source, &reason);
    } else {
      FileSource source(file);
      image = decode(source, &reason);
    }
    closeFileReader(file);
  }
  if (!image) std::fprintf(stderr, "tumble: %s: %s\n", fileName, reason);
  return image;
}
