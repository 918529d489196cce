// bmp_headers.cpp: the BMP headers read and checked, with the combinations the
// decoder takes, before any pixel is looked at.
#include "texture/bmp_headers.h"

#include <cstdlib>
#include <cstring>

#include "texture/read_failure.h"

namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint64_t kMaxInfoHeaderSize = 124;

// The first bytes of the file: both headers and any masks after them.
struct Head {
  unsigned char bytes[kFileHeaderSize + kMaxInfoHeaderSize + 16] = {};
  uint64_t size = 0;
  const unsigned char* info() const { return bytes + kFileHeaderSize; }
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

bool knownHeaderSize(uint32_t size) {
  switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

// The file header, and the info header's size: read, and known.
const char* readHead(ByteSource& source, Head& head, BmpFormat& format) {
  head.size = source.size() < sizeof head.bytes ? source.size() : sizeof head.bytes;
  if (head.size < kFileHeaderSize + 4) return "file too short for a BMP header";
  if (!source.read(0, head.bytes, head.size)) return kCannotReadFile;
  if (head.bytes[0] != 'B' || head.bytes[1] != 'M') return "not a BMP file";
  format.pixelOffset = le32(head.bytes + 10);
  format.headerSize = le32(head.bytes + 14);
  if (!knownHeaderSize(format.headerSize)) return "unknown header size";
  if (head.size < kFileHeaderSize + format.headerSize) return "file too short for its header";
  format.os2v1 = format.headerSize == 12;
  format.os2v2 = format.headerSize == 16 || format.headerSize == 64;
  return nullptr;
}

// Width, height (a negative one for top-down rows) and depth.
const char* readDimensions(const Head& head, BmpFormat& format) {
  const unsigned char* info = head.info();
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
    if (format.headerSize >= 40) {
      format.compression = le32(info + 16);
      format.colorsUsed = le32(info + 32);
    }
  }
  if (planes != 1) return "bad number of planes";
  if (height < 0) {
    format.topDown = true;
    height = -height;
  }
  format.width = width;
  format.height = height;
  return nullptr;
}

// The compression against the header's flavour and the bit count.
const char* checkCompression(BmpFormat& format) {
  uint32_t compression = format.compression;
  bool os2v2 = format.os2v2;
  bool rle24 = os2v2 && compression == kJpeg;
  if (os2v2 && compression == kBitfields) return "Huffman 1D compression is not supported";
  if (compression == kJpeg && !rle24) return "embedded JPEG is not supported";
  if (compression == kPng) return "embedded PNG is not supported";
  bool bitfields = format.bitfields = compression == kBitfields || compression == kAlphaBitfields;
  if (compression > kAlphaBitfields || (os2v2 && bitfields)) return "unknown compression";
  unsigned bits = format.bitCount;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return "unsupported bit count";
  if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) || (rle24 && bits != 24) ||
      (bitfields && bits != 16 && bits != 32)) {
    return "bit count does not suit the compression";
  }
  if (compression == kRle8 || compression == kRle4 || rle24) format.rleBits = bits;
  return nullptr;
}

const char* checkSize(const BmpFormat& format) {
  if (format.width < 1 || format.width > kMaxSide || format.height < 1 || format.height > kMaxSide)
    return "width or height out of range";
  if (format.topDown && format.rleBits) return "top-down bitmap cannot be RLE-compressed";
  return nullptr;
}

// An embedded profile sits where the header says, counted from the start of the
// header. A linked one names another file, which is never opened: such a picture is
// taken as sRGB.
void readProfilePlace(const Head& head, BmpFormat& format) {
  const unsigned char* info = head.info();
  if (format.headerSize == 124 && le32(info + 56) == kProfileEmbedded) {
    format.intent = le32(info + 108);
    format.profileOffset = kFileHeaderSize + le32(info + 112);
    format.profileSize = le32(info + 116);
  }
}

// The colour masks of 16- and 32-bit pictures, and where the headers end.
const char* readMasks(const Head& head, BmpFormat& format) {
  // After a 40-byte header they follow it; later headers hold them. An alpha mask may
  // come after them, but the picture's alpha is never used, so its mask is never looked
  // at: a broken one refuses nothing.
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
  // The palette sits between the headers and the pixels; entries beyond what the file
  // declares, what the bit count can index, or what fits before the pixels are left black.
  uint64_t entrySize = format.os2v1 ? 3 : 4;
  uint64_t entries = 1u << format.bitCount;
  if (format.colorsUsed != 0 && format.colorsUsed < entries) entries = format.colorsUsed;
  uint64_t room = (pixelOffset - format.masksEnd) / entrySize;
  if (room < entries) entries = room;
  unsigned char raw[256 * 4];
  if (!source.read(format.masksEnd, raw, entries * entrySize)) return kCannotReadFile;
  for (uint64_t i = 0; i < entries; i++) {
    const unsigned char* entry = raw + i * entrySize;  // stored B, G, R
    format.palette[i * 4 + 0] = entry[2];
    format.palette[i * 4 + 1] = entry[1];
    format.palette[i * 4 + 2] = entry[0];
  }
  return nullptr;
}

}  // namespace

unsigned char channelValue(const Channel& channel, uint32_t pixel) {
  if (channel.max == 0) return 0;
  uint32_t v = (pixel & channel.mask) >> channel.shift;
  if (channel.max == 255) return static_cast<unsigned char>(v);
  uint64_t twice = 2ull * v * 255 + channel.max;
  return static_cast<unsigned char>(twice / (2ull * channel.max));
}

const char* readFormat(ByteSource& source, BmpFormat& format) {
  Head head;
  const char* refusal = readHead(source, head, format);
  if (!refusal) refusal = readDimensions(head, format);
  if (!refusal) refusal = checkCompression(format);
  if (!refusal) refusal = checkSize(format);
  if (refusal) return refusal;
  readProfilePlace(head, format);
  refusal = readMasks(head, format);
  if (!refusal) refusal = readPalette(source, format);
  return refusal;
}

uint64_t rowStride(const BmpFormat& format) {
  return (static_cast<uint64_t>(format.width) * format.bitCount + 31) / 32 * 4;
}

uint64_t rowPayload(const BmpFormat& format) {
  return (static_cast<uint64_t>(format.width) * format.bitCount + 7) / 8;
}

const char* openProfile(ByteSource& source, const BmpFormat& format, SrgbConversion** conversion) {
  *conversion = nullptr;
  uint64_t size = format.profileSize;
  if (size == 0 || format.profileOffset > source.size() || size > source.size() - format.profileOffset)
    return nullptr;
  // Refused before a byte of it is read, or any memory taken for it.
  if (size > kMaxProfileBytes) return kAppliesColorProfiles ? kProfileTooLarge : nullptr;
  unsigned char* profile = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  if (!profile) return kOutOfMemory;
  const char* why = nullptr;
  if (!source.read(format.profileOffset, profile, size)) {
    why = kCannotReadFile;
  } else {
    *conversion = openSrgbConversion(profile, static_cast<size_t>(size), format.intent, &why);
  }
  std::free(profile);
  return why;
}

void convertPalette(SrgbConversion* conversion, unsigned char* palette) {
  unsigned char packed[256 * 3];
  for (int i = 0; i < 256; i++) std::memcpy(packed + i * 3, palette + i * 4, 3);
  convertToSrgb(conversion, packed, 256);
  for (int i = 0; i < 256; i++) std::memcpy(palette + i * 4, packed + i * 3, 3);
}
