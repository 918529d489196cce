// scale_bench.cpp: a 16384x16384 colour and alpha picture composed and halved to
// an 8192x8192 RGBA texture, next to its floor: reading both pictures once.
// Holds about 1.8 GiB: the two pictures (768 MiB each) and the 256 MiB texture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "texture/composite_texture.h"

namespace {

constexpr int kSide = 16384;
constexpr size_t kPictureBytes = size_t{kSide} * kSide * 3;

RgbImage color{kSide, kSide, nullptr};
RgbImage alpha{kSide, kSide, nullptr};
unsigned char* staging = nullptr;

// Varied bytes, so no branch or cache line is the same everywhere; every page is
// touched before the clock starts.
void fill(unsigned char* bytes, uint32_t seed) {
  for (size_t i = 0; i < kPictureBytes; i++)
    bytes[i] = static_cast<unsigned char>((i * 2654435761u + seed) >> 13);
}

void scale(benchmark::State& state) {
  for (auto _ : state) {
    if (!composeScaledRgba(color, &alpha, kSide / 2, kSide / 2, staging)) {
      state.SkipWithError("no scratch");
      break;
    }
    benchmark::DoNotOptimize(staging);
    benchmark::ClobberMemory();
  }
}

// Every byte of both pictures read once, folded into a few words so the loads
// cannot be dropped; nothing written.
void readFloor(benchmark::State& state) {
  for (auto _ : state) {
    uint64_t folded[4] = {};
    for (const RgbImage* picture : {&color, &alpha}) {
      const unsigned char* bytes = picture->data;
      for (size_t i = 0; i + 32 <= kPictureBytes; i += 32) {
        for (int k = 0; k < 4; k++) {
          uint64_t word;
          std::memcpy(&word, bytes + i + 8 * k, 8);
          folded[k] ^= word;
        }
      }
    }
    benchmark::DoNotOptimize(folded);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  color.data = static_cast<unsigned char*>(std::malloc(kPictureBytes));
  alpha.data = static_cast<unsigned char*>(std::malloc(kPictureBytes));
  staging = static_cast<unsigned char*>(std::malloc(kPictureBytes / 3));
  if (!color.data || !alpha.data || !staging) {
    std::fprintf(stderr, "tumble_scale_bench: needs 1.8 GiB\n");
    return 1;
  }
  fill(color.data, 1);
  fill(alpha.data, 99);
  std::memset(staging, 0, kPictureBytes / 3);
  benchmark::RegisterBenchmark("scale/ours", scale)->UseRealTime();
  benchmark::RegisterBenchmark("scale/floor", readFloor)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::free(staging);
  std::free(color.data);
  std::free(alpha.data);
  return 0;
}
