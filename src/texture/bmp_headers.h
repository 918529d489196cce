// bmp_headers.h: what a BMP file's headers say, read and checked before any pixel:
// size, depth, compression, colour masks, palette and any embedded colour profile.
#pragma once

#include <cstdint>

#include "texture/bmp_format.h"
#include "texture/byte_source.h"
#include "texture/color_profile.h"

// One colour channel of a 16- or 32-bit pixel, described by its mask.
struct Channel {
  uint32_t mask = 0;
  unsigned shift = 0;
  uint32_t max = 0;  // mask >> shift; 0 for a channel that is absent
};

// The channel's value in pixel, scaled to 8 bits as v * 255 / max, rounded to nearest.
unsigned char channelValue(const Channel& channel, uint32_t pixel);

// The longest side a picture may have; readFormat refuses a longer one. The sizes
// reckoned from the sides rest on it: a row's bytes (a side times at most 4, 128 KiB)
// and a strip's fit any size_t, and a side times the other times 4 (4 GiB) fits 64
// bits, so those products are plain. Only what may pass a 32-bit size_t, the bytes of
// a whole picture or of the texture, goes through the checked multiply
// (checked_size.h).
constexpr int64_t kMaxSide = 32768;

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
  // An embedded colour profile, if the header names one: where it lies in the file and
  // how many bytes it holds (0 for none), and the intent.
  uint64_t profileOffset = 0;
  uint64_t profileSize = 0;
  uint32_t intent = 0;
  // Palette as R,G,B,0 (4 bytes an entry, as paletteToRgb takes it); indices the
  // file's palette lacks stay black.
  unsigned char palette[256 * 4] = {};
  Channel red, green, blue;
};

// Parses and checks the headers and reads the palette. Returns null on success, else
// the reason for refusing.
const char* readFormat(ByteSource& source, BmpFormat& format);

// Bytes per row in the file: rows are padded to a multiple of 4 bytes.
uint64_t rowStride(const BmpFormat& format);

// Bytes of a row that hold pixels, without the padding.
uint64_t rowPayload(const BmpFormat& format);

// The embedded profile's conversion to sRGB into *conversion, null where there is none
// to apply: no profile, one not all in the file, too large, or unusable. Returns null,
// or kProfileTooLarge (the picture goes on, its colours as stored, and the user is
// told), or the reason to refuse the picture: the profile could not be read, or no
// memory for it.
const char* openProfile(ByteSource& source, const BmpFormat& format, SrgbConversion** conversion);

// An indexed picture's profile applies to its palette entries, once.
void convertPalette(SrgbConversion* conversion, unsigned char* palette);
