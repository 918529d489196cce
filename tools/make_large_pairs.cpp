// make_large_pairs.cpp: writes a pair 1024.bmp and 1024a.bmp of pictures far larger
// than any texture into the folder given, for the memory test and the benchmarks.
//   make_large_pairs FOLDER rle          32768x32768 RLE8, one end-of-bitmap code
//   make_large_pairs FOLDER rle-profile  the same with an embedded colour profile
//   make_large_pairs FOLDER 24bit SIDE   SIDE x SIDE, 24 bits, uncompressed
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_large_pairs FOLDER rle|rle-profile|24bit SIDE\n");
    return 2;
  }
  std::string folder = argv[1], kind = argv[2];
  bool ok = false;
  for (const char* name : {"/1024.bmp", "/1024a.bmp"}) {
    if (kind == "rle" || kind == "rle-profile") {
      ok = writeFile(folder + name, hugeRle(kind == "rle-profile"));
    } else if (kind == "24bit" && argc == 4) {
      ok = writeUncompressed(folder + name, std::atoi(argv[3]));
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
