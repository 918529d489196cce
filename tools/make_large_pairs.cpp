// make_large_pairs.cpp: writes a pair 1024.bmp and 1024a.bmp of pictures far larger
// than any texture into the folder given, for the memory test and the benchmarks.
//   make_large_pairs FOLDER rle          32768x32768 RLE8, one end-of-bitmap code
//   make_large_pairs FOLDER rle-profile  the same with an embedded colour profile
//   make_large_pairs FOLDER 24bit SIDE   SIDE x SIDE, 24 bits, uncompressed
//   make_large_pairs FOLDER 8bit SIDE    SIDE x SIDE, 8-bit palette, uncompressed
//   make_large_pairs FOLDER sparse SIDE  SIDE x SIDE RLE8, a short run every 64th row
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_writer.h"

namespace {

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file) ok = std::fclose(file) == 0 && ok;
  return ok;
}

std::vector<unsigned char> hugeRle(bool withProfile) {
  BmpLayout layout = bmpLayout(withProfile ? 124 : 40, 32768, 32768, 8, kRle8);
  layout.palette = {0x000000, 0xFF8000};
  layout.pixels = {0x00, 0x01};  // end of bitmap: every row black
  if (withProfile) {
    layout.colorSpaceType = kProfileEmbedded;
    layout.profile = buildIccProfile(kSrgbColorants);
  }
  return buildBmp(layout);
}

// A gradient, so that no page of the file is like another.
bool writeUncompressed(const std::string& path, int side) {
  std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 3);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<unsigned char>(i * 7 + i / 4099);
  return writeBmp24(path.c_str(), RgbImage{side, side, pixels.data()});
}

// A gradient of indices into a grey palette.
std::vector<unsigned char> paletted(int side) {
  BmpLayout layout = bmpLayout(40, side, side, 8, 0);
  for (uint32_t i = 0; i < 256; i++) layout.palette.push_back(i << 16 | i << 8 | i);
  size_t stride = (static_cast<size_t>(side) + 3) / 4 * 4;
  layout.pixels.resize(stride * side);
  for (size_t i = 0; i < layout.pixels.size(); i++)
    layout.pixels[i] = static_cast<unsigned char>(i * 7 + i / 4099);
  return buildBmp(layout);
}

// Most rows never painted: every 64th row one run of 255 pixels, then on to the next.
std::vector<unsigned char> sparseRle(int side) {
  BmpLayout layout = bmpLayout(40, side, side, 8, kRle8);
  layout.palette = {0x000000, 0xFF8000, 0x0080FF};
  for (int y = 0; y < side; y += 64) {
    layout.pixels.insert(layout.pixels.end(), {255, static_cast<unsigned char>(1 + y / 64 % 2), 0, 0});
    // From the next row's start, 63 rows up.
    if (y + 64 < side) layout.pixels.insert(layout.pixels.end(), {0, 2, 0, 63});
  }
  layout.pixels.insert(layout.pixels.end(), {0, 1});
  return buildBmp(layout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_large_pairs FOLDER rle|rle-profile|24bit|8bit|sparse [SIDE]\n");
    return 2;
  }
  std::string folder = argv[1], kind = argv[2];
  bool ok = false;
  for (const char* name : {"/1024.bmp", "/1024a.bmp"}) {
    if (kind == "rle" || kind == "rle-profile") {
      ok = writeFile(folder + name, hugeRle(kind == "rle-profile"));
    } else if (kind == "24bit" && argc == 4) {
      ok = writeUncompressed(folder + name, std::atoi(argv[3]));
    } else if (kind == "8bit" && argc == 4) {
      ok = writeFile(folder + name, paletted(std::atoi(argv[3])));
    } else if (kind == "sparse" && argc == 4) {
      ok = writeFile(folder + name, sparseRle(std::atoi(argv[3])));
    } else {
      std::fprintf(stderr, "make_large_pairs: unknown kind %s\n", kind.c_str());
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "make_large_pairs: cannot write %s%s\n", folder.c_str(), name);
      return 1;
    }
  }
  return 0;
}
