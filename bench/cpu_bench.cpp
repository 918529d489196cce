// cpu_bench.cpp: decoding and composing, each next to the floor it is judged
// against (the bytes any implementation must move) and, for decoding, stb_image and
// SDL2's SDL_LoadBMP.
// Usage: tumble_cpu_bench [benchmark flags] FOLDER, where FOLDER holds the
// sample 1024.bmp and 1024a.bmp; the 8- and 32-bit files are written there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "texture/texture_build.h"
#include "whole_picture.h"

namespace {

struct BenchFile {
  std::string path;
  size_t fileBytes;
  size_t pixelOffset;
  size_t pictureBytes;  // what the decoder writes: width * height * 3
};

std::vector<BenchFile> files;  // 24-bit, 8-bit palette, 32-bit
RgbImage* color = nullptr;
RgbImage* alpha = nullptr;

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

size_t fileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

BenchFile describe(const std::string& path, const RgbImage& picture) {
  unsigned char head[14] = {};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file) {
    if (std::fread(head, 1, sizeof head, file) != sizeof head) head[10] = 0;
    std::fclose(file);
  }
  size_t offset = head[10] | head[11] << 8 | head[12] << 16 | static_cast<size_t>(head[13]) << 24;
  return {path, fileSize(path), offset, static_cast<size_t>(picture.width) * picture.height * 3};
}

// The sample colour picture again as an 8-bit palette file (3-3-2 levels)
// and as a 32-bit file, so the three files show the same picture.
bool makeFiles(const std::string& folder) {
  color = readBmpFile((folder + "/1024.bmp").c_str());
  alpha = readBmpFile((folder + "/1024a.bmp").c_str());
  if (!color || !alpha) return false;
  int width = color->width, height = color->height;
  std::vector<uint32_t> rgbWords, indices;
  for (size_t i = 0; i < static_cast<size_t>(width) * height; i++) {
    const unsigned char* p = color->data + i * 3;
    rgbWords.push_back(static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
    indices.push_back((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6);
  }
  BmpLayout paletted;
  paletted.width = width;
  paletted.height = height;
  paletted.bitCount = 8;
  for (uint32_t i = 0; i < 256; i++) {
    paletted.palette.push_back(((i >> 5) * 255 / 7) << 16 | ((i >> 2 & 7) * 255 / 7) << 8 | (i & 3) * 85);
  }
  paletted.pixels = packRows(width, height, 8, indices);
  BmpLayout wide;
  wide.width = width;
  wide.height = height;
  wide.bitCount = 32;
  wide.pixels = packRows(width, height, 32, rgbWords);
  std::string path8 = folder + "/bench-8bit.bmp", path32 = folder + "/bench-32bit.bmp";
  if (!writeFile(path8, buildBmp(paletted)) || !writeFile(path32, buildBmp(wide))) return false;
  files = {describe(folder + "/1024.bmp", *color), describe(path8, *color), describe(path32, *color)};
  return true;
}

void decodeOurs(benchmark::State& state, const BenchFile& file) {
  for (auto _ : state) {
    RgbImage* image = loadBitmapFile(file.path.c_str());
    if (!image) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(image->data);
    freeRgbImage(image);
  }
}

void decodeStb(benchmark::State& state, const BenchFile& file) {
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(file.path.c_str(), &width, &height, &channels, 3);
    if (!pixels) {
      state.SkipWithError("stbi_load failed");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

// SDL_LoadBMP keeps the file's own byte order (B,G,R for 24 bits): it converts nothing.
void decodeSdl(benchmark::State& state, const BenchFile& file) {
  for (auto _ : state) {
    SDL_Surface* surface = SDL_LoadBMP(file.path.c_str());
    if (!surface) {
      state.SkipWithError("SDL_LoadBMP failed");
      break;
    }
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
}

// The floors a decoder is judged against, each allocating afresh every time
// as the decoder must. Uncompressed 24- and 32-bit: pread of the pixel bytes
// into a new block, no conversion. 8-bit palette: read the whole file into a
// new block, and write the picture's 3-byte output into another, once.
void decodeFloor(benchmark::State& state, const BenchFile& file, bool writeOutput) {
  size_t readBytes = writeOutput ? file.fileBytes : file.fileBytes - file.pixelOffset;
  off_t from = writeOutput ? 0 : static_cast<off_t>(file.pixelOffset);
  for (auto _ : state) {
    int fd = open(file.path.c_str(), O_RDONLY);
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(readBytes));
    ssize_t got = fd < 0 || !bytes ? -1 : pread(fd, bytes, readBytes, from);
    if (fd >= 0) close(fd);
    if (got != static_cast<ssize_t>(readBytes)) {
      std::free(bytes);
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(bytes);
    if (writeOutput) {
      unsigned char* picture = static_cast<unsigned char*>(std::malloc(file.pictureBytes));
      std::memset(picture, bytes[file.pixelOffset], file.pictureBytes);
      benchmark::DoNotOptimize(picture);
      benchmark::ClobberMemory();
      std::free(picture);
    }
    std::free(bytes);
  }
}

// The texture the program builds from the two sample files, its strips let go as
// they come: both decodes and the composition, without GL.
void compose(benchmark::State& state, std::string folder) {
  struct Discard : TextureBuild::Sink {
    void size(int, int) override {}
    void strip(TextureStrip strip) override { benchmark::DoNotOptimize(strip.rgba.get()); }
  } sink;
  std::string colorPath = folder + "/1024.bmp", alphaPath = folder + "/1024a.bmp";
  for (auto _ : state) {
    TextureBuild build;
    build.start(colorPath.c_str(), alphaPath.c_str(), TextureLimits{1024, false}, sink);
    while (build.step()) {
    }
    benchmark::ClobberMemory();
  }
}

void composeFloor(benchmark::State& state) {
  size_t bytes = static_cast<size_t>(color->width) * color->height * 4;
  std::vector<unsigned char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2 || !makeFiles(argv[1])) {
    std::fprintf(stderr, "usage: tumble_cpu_bench [benchmark flags] FOLDER (holding 1024.bmp, 1024a.bmp)\n");
    return 2;
  }
  const char* names[] = {"24bit", "8bit", "32bit"};
  for (size_t i = 0; i < files.size(); i++) {
    std::string name = names[i];
    const BenchFile& file = files[i];
    benchmark::RegisterBenchmark(("decode/" + name + "/ours").c_str(), decodeOurs, file)->UseRealTime();
    bool paletted = name == "8bit";
    benchmark::RegisterBenchmark(("decode/" + name + "/floor").c_str(), decodeFloor, file, paletted)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("decode/" + name + "/stb").c_str(), decodeStb, file)->UseRealTime();
    benchmark::RegisterBenchmark(("decode/" + name + "/sdl").c_str(), decodeSdl, file)->UseRealTime();
  }
  benchmark::RegisterBenchmark("compose/ours", compose, std::string(argv[1]))->UseRealTime();
  benchmark::RegisterBenchmark("compose/floor", composeFloor)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  freeRgbImage(color);
  freeRgbImage(alpha);
  return 0;
}
