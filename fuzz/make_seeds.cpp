// make_seeds.cpp: writes the fuzzer's hand-made seeds into the folder given as
// argument: one small file for each way of storing pixels the decoder knows,
// and a few that must be refused, such as a tiny file claiming a huge picture.
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_writer.h"

namespace {

// Describes small BMP files in memory and writes each to disk under its own name. The helpers fill
// a BmpLayout for one family of pixel storage, seeds() gathers the layouts in a list with their
// names, and main has buildBmp turn each into bytes. The headers are free to contradict the pixel
// data, as the huge pictures with six bytes of pixels do. This colour list serves both as palette
// and as 24-bit pixels, so it needs at least the six entries of a 3x2 picture.
const std::vector<uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x808080};

// A 3x2 picture of palette indices 0..5 (clipped to what bitCount can hold).
BmpLayout paletted(uint32_t headerSize, uint16_t bitCount) {
  BmpLayout s = bmpLayout(headerSize, 3, 2, bitCount);
  // The largest index that fits: at 1 bit it is 1, giving indices 0,1,1,1,1,1 and two palette
  // entries; at 2 bits it is 3, giving 0,1,2,3,3,3 and four entries; at 4 or 8 bits all six
  // indices and colours are used.
  uint32_t top = (1u << bitCount) - 1;
  std::vector<uint32_t> indices;
  for (uint32_t i = 0; i < 6; i++) indices.push_back(i < top ? i : top);
  s.palette.assign(kColours.begin(), kColours.begin() + (top + 1 < 6 ? top + 1 : 6));
  // Headers shorter than 40 bytes have no field for the number of colours, so the count stays 0
  // for them.
  s.colorsUsed = headerSize >= 40 ? static_cast<uint32_t>(s.palette.size()) : 0;
  s.pixels = packRows(3, 2, bitCount, indices);
  return s;
}

// A negative height marks a picture stored top row first. The pixels are packed as two rows
// whatever the sign, so height should be 2 or -2 for header and data to agree.
BmpLayout truecolor(uint32_t headerSize, int height = 2) {
  BmpLayout s = bmpLayout(headerSize, 3, height, 24);
  s.pixels = packRows(3, 2, 24, kColours);
  return s;
}

BmpLayout bitfields(uint32_t headerSize, uint16_t bitCount, std::vector<uint32_t> masks,
                    uint32_t compression) {
  BmpLayout s = bmpLayout(headerSize, 3, 2, bitCount, compression);
  s.masks = std::move(masks);
  std::vector<uint32_t> words;
  // The product wraps at 32 bits and its top bitCount bits are kept, which spreads set bits over
  // all the masks: at 16 bits the first two words are 0x9E37 and 0x3C6E. bitCount must be 1 to 32,
  // since a shift by 32 is undefined.
  for (uint32_t i = 0; i < 6; i++) words.push_back(0x9E3779B9u * (i + 1) >> (32 - bitCount));
  s.pixels = packRows(3, 2, bitCount, words);
  return s;
}

// OS/2 2.x RLE24: compression 4 in a 64-byte header.
BmpLayout rle24(int width, int height, std::vector<unsigned char> stream) {
  BmpLayout s = bmpLayout(64, width, height, 24, kJpeg);
  s.pixels = std::move(stream);
  return s;
}

BmpLayout rle(uint32_t compression, int width, int height, std::vector<unsigned char> stream) {
  BmpLayout s = bmpLayout(40, width, height, compression == kRle8 ? 8 : 4, compression);
  // Only indices 0 to 3 have a colour, so the streams passed in keep to those.
  s.palette = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};
  s.colorsUsed = 4;
  s.pixels = std::move(stream);
  return s;
}

// The name becomes the file name, so it must be unique: a second seed of the same name would
// overwrite the first.
struct Seed {
  const char* name;
  BmpLayout layout;
};

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  const struct {
    const char* name;
    uint32_t headerSize;
  } headers[] = {{"rgb24-h12", 12}, {"rgb24-h16", 16}, {"rgb24-h40", 40},   {"rgb24-h52", 52},
                 {"rgb24-h56", 56}, {"rgb24-h64", 64}, {"rgb24-h108", 108}, {"rgb24-h124", 124}};
  for (const auto& header : headers) out.push_back({header.name, truecolor(header.headerSize)});

  out.push_back({"rgb24-topdown", truecolor(40, -2)});
  out.push_back({"pal1", paletted(40, 1)});
  out.push_back({"pal2", paletted(40, 2)});
  out.push_back({"pal4", paletted(40, 4)});
  out.push_back({"pal8", paletted(40, 8)});
  out.push_back({"pal8-os2v1", paletted(12, 8)});
  BmpLayout gap = paletted(40, 8);
  // An odd gap, so the pixels do not start right behind the palette or on a multiple of four.
  gap.gapBytes = 13;
  out.push_back({"pal8-gap", gap});

  BmpLayout default16 = bmpLayout(40, 3, 2, 16);
  // Without masks, 16-bit pixels are 5-5-5: the first three words are pure red, green and blue,
  // and 0x8000 sets only the bit that belongs to no channel.
  default16.pixels = packRows(3, 2, 16, {0x7C00, 0x03E0, 0x001F, 0x8000, 0xFFFF, 0x4210});
  out.push_back({"rgb16-default", default16});
  BmpLayout default32 = bmpLayout(40, 3, 2, 32);
  default32.pixels =
      packRows(3, 2, 32, {0xABFF0000, 0x0000FF00, 0xFF0000FF, 0x00123456, 0x01FFFFFF, 0x80808080});
  out.push_back({"rgb32-default", default32});
  out.push_back({"bf16-565", bitfields(40, 16, {0xF800, 0x07E0, 0x001F}, kBitfields)});
  // Channels of 2, 3 and 1 bits here, and of 7, 18 and 7 bits in the next seed, cover masks far
  // narrower and wider than 8 bits.
  out.push_back({"bf16-231", bitfields(40, 16, {0x30, 0x0E, 0x01}, kBitfields)});
  out.push_back({"bf32-7187", bitfields(40, 32, {0xFE000000, 0x01FFFF80, 0x0000007F}, kBitfields)});
  out.push_back({"bf32-h52", bitfields(52, 32, {0x000000FF, 0x0000FF00, 0x00FF0000}, kBitfields)});
  out.push_back({"bf32-alpha-h40",
                 bitfields(40, 32, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}, kAlphaBitfields)});
  out.push_back({"bf32-1010102-h124",
                 bitfields(124, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, kBitfields)});

  // Bottom row: a run of two, then three literal pixels with a padding byte. After the end of
  // line, the jump of 2 right and 1 up skips the second row and lands at x = 2 in the third, where
  // a run of three fills it. A run of five fills the top row before the end code.
  out.push_back({"rle8-all-codes",
                 rle(kRle8, 5, 4, {0x02, 0x01, 0x00, 0x03, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x02, 0x02, 0x01, 0x03, 0x03, 0x00, 0x00, 0x05, 0x02, 0x00, 0x01})});
  out.push_back(
      {"rle4-all-codes", rle(kRle4, 5, 4, {0x02, 0x11, 0x00, 0x03, 0x23, 0x00, 0x00, 0x00, 0x00, 0x02,
                                           0x02, 0x01, 0x03, 0x33, 0x00, 0x00, 0x05, 0x21, 0x00, 0x01})});

  // A row wider than the decoder's bounce buffer, stored in few bytes.
  BmpLayout wide = bmpLayout(40, 32768, 1, 1);
  wide.palette = {0x000000, 0xFFFFFF};
  // One bit per pixel makes 4096 bytes, already a multiple of four, so the row needs no padding.
  wide.pixels.assign(32768 / 8, 0x5A);
  out.push_back({"pal1-32768x1", wide});

  out.push_back(
      {"rle24-all-codes", rle24(4, 3, {0x02, 0x30, 0x20, 0x10, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                       0x07, 0x08, 0x09, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x02, 0xFF,
                                       0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x00, 0xFF, 0x00, 0x01})});

  // Tiny files whose headers claim huge pictures: refused without a big
  // allocation, except the RLE one, an honest and mostly black picture.
  BmpLayout huge = bmpLayout(40, 60000, 60000, 24);
  huge.pixels = {1, 2, 3, 4, 5, 6};
  out.push_back({"tiny-60000x60000", huge});
  // Each push_back copies the layout, so changing it afterwards leaves the 60000 seed intact. This
  // side is the largest that checkDecode accepts, so here the size alone is no ground for refusal;
  // the six bytes stand against some 3 GB of claimed pixels.
  huge.width = huge.height = 32768;
  out.push_back({"tiny-32768x32768", huge});
  out.push_back({"tiny-rle8-32768x32768", rle(kRle8, 32768, 32768, {0x00, 0x00, 0xFF, 0x01, 0x00, 0x01})});

  // Embedded profiles, which go through the colour management library.
  BmpLayout profile = truecolor(124);
  // Pushed first with the type set but no profile bytes, then again once they are filled in.
  profile.colorSpaceType = kProfileEmbedded;
  out.push_back({"rgb24-embedded-profile-empty", profile});
  profile.profile = buildIccProfile(kSrgbColorants);
  out.push_back({"rgb24-embedded-profile", profile});
  BmpLayout palettedProfile = paletted(124, 8);
  palettedProfile.colorSpaceType = kProfileEmbedded;
  palettedProfile.profile =
      buildIccProfile({{{0.3851, 0.7169, 0.0971}, {0.4361, 0.2225, 0.0139}, {0.1431, 0.0606, 0.7141}}, 1.8});
  out.push_back({"pal8-embedded-profile", palettedProfile});

  // An alpha mask the decoder must not look at.
  out.push_back({"bf32-bad-alpha-h124",
                 bitfields(124, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x0F0F01FF}, kBitfields)});
  return out;
}

}  // namespace

// Returns 2 for wrong usage and 1 at the first file that cannot be written; files written before
// that stay. The folder must already exist, as fopen does not create it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  for (const Seed& seed : seeds()) {
    std::string path = std::string(argv[1]) + "/" + seed.name + ".bmp";
    std::vector<unsigned char> bytes = buildBmp(seed.layout);
    // Binary mode, or Windows would expand each 0x0A byte into two.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(file);
  }
  return 0;
}
