// scale_bench.cpp: a 16384x16384 24-bit file decoded and area-averaged while it is
// read to a 2048x2048 texture (the largest a 1280x1024 screen gets), next to its
// floor: reading the file once. Usage: tumble_scale_bench FOLDER, where it writes
// the 768 MiB file scale-16384.bmp the first time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "texture/box_filter.h"
#include "whole_picture.h"

namespace {

constexpr int kSide = 16384;
constexpr int kTexture = 2048;
std::string path;
std::vector<unsigned char> texture(size_t{kTexture} * kTexture * 4);

// The colour picture's side of the texture build: rows through the filter into R,G,B of R,G,B,A.
class ScaledRows : public PictureRows {
 public:
  const char* begin(const PictureShape& shape) override {
    row_.resize(static_cast<size_t>(shape.width) * 3);
    bgr_ = shape.storedBgr;
    return filter_.start(shape.width, shape.height, 3, false, kTexture, kTexture,
                         [](int y) { return texture.data() + static_cast<size_t>(y) * kTexture * 4; }, 4, bgr_)
               ? nullptr
               : "out of memory";
  }
  bool storedRow(int, const unsigned char* bgr) override {
    if (bgr_) filter_.addRow(bgr);
    return bgr_;
  }
  unsigned char* rowSpace(int) override { return row_.data(); }
  void rowDone(int) override { filter_.addRow(row_.data()); }
  void blackRow(int) override { filter_.addUniformRow(0); }

 private:
  std::vector<unsigned char> row_;
  bool bgr_ = false;
  BoxFilter filter_;
};

void scale(benchmark::State& state) {
  for (auto _ : state) {
    ScaledRows rows;
    if (!readBmpFileRows(path.c_str(), rows)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(texture.data());
    benchmark::ClobberMemory();
  }
}

// Every byte of the file read once with pread, in pieces of 1 MiB into one buffer.
void readFloor(benchmark::State& state) {
  std::vector<unsigned char> buffer(1 << 20);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    off_t at = 0;
    ssize_t got;
    while ((got = pread(fd, buffer.data(), buffer.size(), at)) > 0) at += got;
    close(fd);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}

// Varied bytes, so no branch or cache line is the same everywhere.
bool writePicture() {
  if (FILE* existing = std::fopen(path.c_str(), "rb")) {
    std::fclose(existing);
    return true;
  }
  std::vector<unsigned char> pixels(size_t{kSide} * kSide * 3);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  return writeBmp24(path.c_str(), RgbImage{kSide, kSide, pixels.data()});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: tumble_scale_bench FOLDER\n");
    return 2;
  }
  path = std::string(argv[1]) + "/scale-16384.bmp";
  if (!writePicture()) {
    std::fprintf(stderr, "tumble_scale_bench: cannot write %s\n", path.c_str());
    return 1;
  }
  benchmark::RegisterBenchmark("scale/ours", scale)->UseRealTime();
  benchmark::RegisterBenchmark("scale/floor", readFloor)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
