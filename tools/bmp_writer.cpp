// bmp_writer.cpp: builds BMP files for samples and tests.
#include "bmp_writer.h"

#include <cstdio>

namespace {

// Builds BMP files and ICC profiles in memory by appending bytes to a vector, and can save an RGB
// image as a BMP. Sizes and offsets not known at first are written as zeros and patched once the
// data is in place, so the order of appends fixes the layout. BMP fields are little-endian and ICC
// fields big-endian, each with its own helpers. To save an image, its pixels are turned into
// 0xRRGGBB values, packed into padded rows, wrapped in headers and written out in one call.
void put16(std::vector<unsigned char>& out, uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(std::vector<unsigned char>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Overwrites four bytes that must already exist; it does not grow the vector.
void set32(std::vector<unsigned char>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

std::vector<unsigned char> buildBmp(const BmpLayout& layout) {
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, 0);  // file size, set below
  put32(out, 0);  // reserved
  put32(out, 0);  // pixel offset, set below

  // This is 14, the length of the file header. Offsets within the info header are counted from
  // here.
  size_t infoStart = out.size();
  put32(out, layout.headerSize);
  if (layout.headerSize == 12) {
    put16(out, static_cast<uint32_t>(layout.width));
    put16(out, static_cast<uint32_t>(layout.height));
    put16(out, layout.planes);
    put16(out, layout.bitCount);
  } else {
    // The cast keeps the bits of a negative height, so -2 is stored as 0xFFFFFFFE and reads back
    // as -2 when taken as signed.
    put32(out, static_cast<uint32_t>(layout.width));
    put32(out, static_cast<uint32_t>(layout.height));
    put16(out, layout.planes);
    put16(out, layout.bitCount);
    // A 16-byte header is already full after bitCount.
    if (layout.headerSize >= 40) {
      put32(out, layout.compression);
      put32(out, static_cast<uint32_t>(layout.pixels.size()));
      put32(out, 2835);  // 72 dpi
      put32(out, 2835);
      put32(out, layout.colorsUsed);
      put32(out, 0);  // colours important
    }
  }
  // A 64-byte header is long enough but holds other fields at this position, so masks given with
  // it go after the header.
  bool masksInHeader = layout.headerSize >= 52 && layout.headerSize != 64;
  if (masksInHeader) {
    size_t inHeader = layout.headerSize == 52 ? 3 : 4;
    // The masks start 40 bytes into the header, so three fill a 52-byte one exactly. Missing masks
    // become 0, and masks beyond the header's room are dropped.
    for (size_t i = 0; i < inHeader; i++) put32(out, i < layout.masks.size() ? layout.masks[i] : 0);
    if (layout.headerSize >= 108) put32(out, layout.colorSpaceType);
  }
  // Whatever else a header holds (colour space, gamma, OS/2 extras) stays zero.
  while (out.size() < infoStart + layout.headerSize) out.push_back(0);
  if (!masksInHeader) {
    for (uint32_t mask : layout.masks) put32(out, mask);
  }

  for (uint32_t color : layout.palette) {
    out.push_back(static_cast<unsigned char>(color));
    out.push_back(static_cast<unsigned char>(color >> 8));
    out.push_back(static_cast<unsigned char>(color >> 16));
    if (layout.headerSize != 12) out.push_back(0);
  }
  out.insert(out.end(), layout.gapBytes, 0);
  // Taken after the palette and gap but before the pixels; for a 40-byte header with no masks,
  // palette or gap it is 14 + 40 = 54.
  size_t pixelStart = out.size();
  out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
  if (layout.headerSize == 124) set32(out, infoStart + 108, layout.intent);
  if (layout.headerSize == 124 && !layout.profile.empty()) {
    // The profile's offset counts from the info header, not from the start of the file. It must be
    // set before the insert, while the end of the vector is still where the profile will begin.
    set32(out, infoStart + 112, static_cast<uint32_t>(out.size() - infoStart));
    set32(out, infoStart + 116, static_cast<uint32_t>(layout.profile.size()));
    out.insert(out.end(), layout.profile.begin(), layout.profile.end());
  }

  // Patched last so that the size includes the profile.
  set32(out, 2, static_cast<uint32_t>(out.size()));
  set32(
      out, 10,
      layout.pixelOffset < 0 ? static_cast<uint32_t>(pixelStart) : static_cast<uint32_t>(layout.pixelOffset));
  return out;
}

namespace {

void putBig32(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// ICC numbers are big-endian; s15Fixed16 is a signed 16.16 fixed-point number.
void putFixed(std::vector<unsigned char>& out, double value) {
  // Adding half a unit away from zero makes the truncating cast round to nearest: 0.9642 * 65536 =
  // 63189.8 is stored as 63190. The step through int32_t is needed because converting a negative
  // double straight to unsigned is undefined.
  putBig32(out, static_cast<uint32_t>(static_cast<int32_t>(value * 65536 + (value < 0 ? -0.5 : 0.5))));
}

std::vector<unsigned char> xyzTag(const double xyz[3]) {
  std::vector<unsigned char> tag;
  putBig32(tag, 0x58595A20);  // 'XYZ '
  putBig32(tag, 0);
  for (int i = 0; i < 3; i++) putFixed(tag, xyz[i]);
  return tag;
}

}  // namespace

std::vector<unsigned char> buildIccProfile(const IccRgb& profile) {
  const double d50[3] = {0.9642, 1.0, 0.8249};
  std::vector<unsigned char> curve;  // 'curv' with one entry: a gamma in 8.8 fixed point
  putBig32(curve, 0x63757276);
  putBig32(curve, 0);
  putBig32(curve, 1);
  // A gamma of 2.2 gives 563.2, stored as 563, or the bytes 02 33.
  uint32_t gamma = static_cast<uint32_t>(profile.gamma * 256 + 0.5);
  curve.push_back(static_cast<unsigned char>(gamma >> 8));
  curve.push_back(static_cast<unsigned char>(gamma));
  // Two zero bytes bring the curve from 14 to 16 bytes, so the tag after it still starts on a
  // multiple of four.
  curve.push_back(0);
  curve.push_back(0);
  const struct {
    uint32_t signature;
    std::vector<unsigned char> data;
  } tags[] = {
      {0x7258595A, xyzTag(profile.colorants[0])},  // rXYZ
      {0x6758595A, xyzTag(profile.colorants[1])},  // gXYZ
      {0x6258595A, xyzTag(profile.colorants[2])},  // bXYZ
      {0x77747074, xyzTag(d50)},                   // wtpt
      {0x72545243, curve},                         // rTRC
      {0x67545243, curve},                         // gTRC
      {0x62545243, curve},                         // bTRC
  };
  const uint32_t tagCount = sizeof tags / sizeof tags[0];

  std::vector<unsigned char> out;
  putBig32(out, 0);  // size, set below
  putBig32(out, 0);  // preferred CMM
  putBig32(out, 0x02100000);
  putBig32(out, 0x6D6E7472);  // 'mntr'
  putBig32(out, profile.colorSpace);
  putBig32(out, 0x58595A20);  // PCS 'XYZ '
  // Each resize both zero-fills the skipped fields and moves to the fixed offset of the next one,
  // so nothing may be appended in between without checking the offsets.
  out.resize(36, 0);          // creation date
  putBig32(out, 0x61637370);  // 'acsp'
  out.resize(68, 0);
  for (double v : d50) putFixed(out, v);  // the PCS illuminant
  out.resize(128, 0);
  putBig32(out, tagCount);
  // Tag data begins after the 128-byte header, the count and 12 bytes for each table entry: 128 +
  // 4 + 84 = 216. The first tag is 20 bytes long, so the second is listed at 236.
  uint32_t at = 128 + 4 + 12 * tagCount;
  for (const auto& tag : tags) {
    putBig32(out, tag.signature);
    putBig32(out, at);
    putBig32(out, static_cast<uint32_t>(tag.data.size()));
    at += static_cast<uint32_t>(tag.data.size());
  }
  // Must run in the same order as the table loop, or the offsets listed there point at the wrong
  // data.
  for (const auto& tag : tags) out.insert(out.end(), tag.data.begin(), tag.data.end());
  for (int i = 0; i < 4; i++) out[i] = static_cast<unsigned char>(out.size() >> (24 - 8 * i));
  return out;
}

std::vector<unsigned char> packRows(int width, int height, int bitCount,
                                    const std::vector<uint32_t>& values) {
  // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, hence 3 words
  // or 12 bytes. The height must be a positive row count here, even for a layout whose height is
  // negative.
  size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
  std::vector<unsigned char> out(stride * height, 0);
  for (int y = 0; y < height; y++) {
    unsigned char* row = out.data() + y * stride;
    for (int x = 0; x < width; x++) {
      // Throws std::out_of_range if there are fewer values than pixels.
      uint32_t value = values.at(static_cast<size_t>(y) * width + x);
      if (bitCount < 8) {
        size_t bit = static_cast<size_t>(x) * bitCount;
        // With 4 bits, pixel 0 is shifted left by 4 and pixel 1 by 0, so they share one byte.
        // Values must fit in bitCount bits, or they spill into the pixel to the left.
        row[bit / 8] |= static_cast<unsigned char>(value << (8 - bitCount - bit % 8));
      } else if (bitCount == 24) {
        row[x * 3 + 0] = static_cast<unsigned char>(value);        // blue
        row[x * 3 + 1] = static_cast<unsigned char>(value >> 8);   // green
        row[x * 3 + 2] = static_cast<unsigned char>(value >> 16);  // red
      } else {
        for (int i = 0; i < bitCount / 8; i++) {
          row[x * (bitCount / 8) + i] = static_cast<unsigned char>(value >> (8 * i));
        }
      }
    }
  }
  return out;
}

bool writeBmp24(const char* fileName, const RgbImage& image) {
  std::vector<uint32_t> values(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < values.size(); i++) {
    const unsigned char* rgb = image.data + i * 3;
    values[i] = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
  }
  BmpLayout layout;
  layout.width = image.width;
  layout.height = image.height;  // bottom row first, as RgbImage keeps it
  layout.pixels = packRows(image.width, image.height, 24, values);
  std::vector<unsigned char> bytes = buildBmp(layout);

  FILE* file = std::fopen(fileName, "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts too,
  // because buffered bytes may reach the disk only then. A failed write can leave a partial file
  // behind.
  return std::fclose(file) == 0 && written;
}

BmpLayout bmpLayout(uint32_t headerSize, int width, int height, uint16_t bitCount, uint32_t compression) {
  BmpLayout layout;
  layout.headerSize = headerSize;
  layout.width = width;
  layout.height = height;
  layout.bitCount = bitCount;
  layout.compression = compression;
  return layout;
}
