// reading_faults_test.cpp: the texture build with the machine failing under it: the
// Nth allocation refused, or the Nth read of a file failing with EIO, for every N
// over the whole reading of a small pair. Whatever fails, the build ends with the
// picture read so far or none and one line naming the file, never a crash and never
// a wrong picture in silence. This program defines malloc and pread itself, so that
// it can make them fail; it is built for glibc without the sanitizers.
// The C library's checked inline pread would stand in for this program's own.
#undef _FORTIFY_SOURCE
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "bmp_writer.h"
#include "texture/color_profile.h"
#include "texture/texture_build.h"

// glibc's own allocator, under the names it keeps for programs that replace malloc.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

// While armed, allocations and reads are counted from 1; the one numbered failAt fails.
struct Faults {
  bool armed = false;
  long count = 0;
  long failAt = 0;  // 0: none fails
  bool failed = false;
};
Faults allocations, reads;

bool refused(Faults& faults) {
  if (!faults.armed) return false;
  if (++faults.count != faults.failAt) return false;
  faults.failed = true;
  return true;
}

}  // namespace

extern "C" {
void* malloc(size_t size) { return refused(allocations) ? nullptr : __libc_malloc(size); }
void* calloc(size_t count, size_t size) {
  return refused(allocations) ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  return refused(allocations) ? nullptr : __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }

// A read that fails once, as a bad sector does for a moment: the next one succeeds.
// The offset is 64 bits wide whatever off_t is, as the system call takes it.
ssize_t pread64(int fd, void* buffer, size_t n, off64_t offset) {
  if (refused(reads)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_pread64, fd, buffer, n, offset);
}
ssize_t pread(int fd, void* buffer, size_t n, off_t offset) { return pread64(fd, buffer, n, offset); }
}

namespace {

// The texture as 0xRRGGBBAA, rows bottom first, and whether every row came.
class Assembled : public TextureBuild::Sink {
 public:
  void size(int width, int height) override {
    width_ = width;
    rgba.assign(static_cast<size_t>(width) * height, 0);
  }
  void strip(TextureStrip strip) override {
    for (size_t i = 0, n = static_cast<size_t>(strip.rows) * width_; i < n; i++) {
      const unsigned char* p = &strip.rgba[i * 4];
      rgba.at(static_cast<size_t>(strip.y) * width_ + i) =
          uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }
  }
  int width_ = 0;
  std::vector<uint32_t> rgba;
};

struct Outcome {
  bool built = false;
  std::vector<uint32_t> rgba;
  std::string printed;
};

struct Pair {
  const char* name;
  std::string color, alpha;  // paths
  int maxSide;               // the texture's limit: smaller than the pictures scales them
};

// One build of the pair with the faults armed.
Outcome build(const Pair& pair) {
  Outcome outcome;
  Assembled texture;
  texture.rgba.reserve(1 << 20);
  testing::internal::CaptureStderr();
  allocations.count = reads.count = 0;
  allocations.failed = reads.failed = false;
  allocations.armed = reads.armed = true;
  {
    TextureBuild build;
    build.start(pair.color.c_str(), pair.alpha.c_str(), TextureLimits{pair.maxSide, false}, texture);
    while (build.step()) {
    }
    outcome.built = build.built();
  }
  allocations.armed = reads.armed = false;
  std::fflush(stderr);
  outcome.printed = testing::internal::GetCapturedStderr();
  outcome.rgba = texture.rgba;
  return outcome;
}

// width x height of RLE8 (width even), each row one absolute run and an end of line,
// indices 3 and up: read from one byte too far on, the stream still paints a row for
// every end of line it meets, each row a run of one colour, and ends only after the
// last row.
BmpLayout absoluteRle8(int width, int height) {
  BmpLayout layout = bmpLayout(40, width, height, 8, kRle8);
  for (uint32_t i = 0; i < 256; i++) layout.palette.push_back(i << 16 | (255 - i) << 8 | i);
  for (int y = 0; y < height; y++) {
    layout.pixels.push_back(0), layout.pixels.push_back(static_cast<unsigned char>(width));
    for (int x = 0; x < width; x++)
      layout.pixels.push_back(static_cast<unsigned char>(3 + (x * 5 + y * 3) % 250));
    layout.pixels.push_back(0), layout.pixels.push_back(0);
  }
  layout.pixels.push_back(0), layout.pixels.push_back(1);
  return layout;
}

BmpLayout truecolor(int width, int height, uint32_t seed) {
  std::vector<uint32_t> values;
  for (int i = 0; i < width * height; i++)
    values.push_back((static_cast<uint32_t>(i) * 2654435761u + seed) & 0xFFFFFF);
  BmpLayout layout = bmpLayout(40, width, height, 24);
  layout.pixels = packRows(width, height, 24, values);
  return layout;
}

BmpLayout profiled(BmpLayout layout) {
  layout.headerSize = 124;
  layout.colorSpaceType = kProfileEmbedded;
  layout.profile = buildIccProfile(kSrgbColorants);
  return layout;
}

// Two pictures over two of the file's pieces each, plain (24-bit colour, RLE8 alpha)
// at their size and scaled down, and a small pair, both of them with a profile.
std::vector<Pair> pairs() {
  std::string plainColor = writeTempFile("tumble_faults_color.bmp", buildBmp(truecolor(300, 300, 7)));
  std::string plainAlpha = writeTempFile("tumble_faults_alpha.bmp", buildBmp(absoluteRle8(300, 300)));
  BmpLayout indexed = bmpLayout(40, 40, 30, 8);
  for (uint32_t i = 0; i < 256; i++) indexed.palette.push_back(i * 0x010101);
  std::vector<uint32_t> indices;
  for (int i = 0; i < 40 * 30; i++) indices.push_back(static_cast<uint32_t>(i * 7) & 255);
  indexed.pixels = packRows(40, 30, 8, indices);
  std::string profiledColor =
      writeTempFile("tumble_faults_profiled.bmp", buildBmp(profiled(truecolor(40, 30, 3))));
  std::string profiledAlpha = writeTempFile("tumble_faults_profiled_alpha.bmp", buildBmp(profiled(indexed)));
  return {{"plain", plainColor, plainAlpha, 4096},
          {"plain scaled", plainColor, plainAlpha, 128},
          {"profiled", profiledColor, profiledAlpha, 4096}};
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// What a failing build may end in: no line and the texture exactly as without the
// fault, or one line naming one of the files and a reason, with the picture read
// so far or none.
void expectOneLineOrNoHarm(const Pair& pair, const Outcome& clean, const Outcome& got,
                           const std::string& what) {
  std::vector<std::string> lines = linesOf(got.printed);
  ASSERT_LE(lines.size(), 1u) << what << ":\n" << got.printed;
  if (lines.empty()) {
    EXPECT_TRUE(got.built) << what << ": no texture, and nothing said";
    EXPECT_TRUE(got.rgba == clean.rgba) << what << ": a different texture, and nothing said";
    return;
  }
  const std::string& line = lines[0];
  bool namesFile = line.rfind("tumble: " + pair.color + ": ", 0) == 0 ||
                   line.rfind("tumble: " + pair.alpha + ": ", 0) == 0;
  EXPECT_TRUE(namesFile) << what << ": " << line;
  std::string reason = line.substr(line.rfind(": ") + 2);
  EXPECT_TRUE(reason == "out of memory" || reason == "cannot read file") << what << ": " << line;
}

TEST(ReadingFaults, EveryAllocationAndEveryReadFailingEndsInOneLineOrNoHarm) {
  for (const Pair& pair : pairs()) {
    allocations.failAt = reads.failAt = 0;
    build(pair);  // once first, for whatever is made once in a process and kept
    Outcome clean = build(pair);
    ASSERT_TRUE(clean.built) << pair.name << ": " << clean.printed;
    ASSERT_EQ(clean.printed, "") << pair.name;
    long allocationCount = allocations.count, readCount = reads.count;
    ASSERT_GT(readCount, 4) << pair.name << ": the pair is read in more than one piece each";
    std::printf("%s: %ld allocations and %ld reads, each failed in turn\n", pair.name, allocationCount,
                readCount);
    for (long n = 1; n <= allocationCount; n++) {
      allocations.failAt = n;
      Outcome got = build(pair);
      ASSERT_TRUE(allocations.failed) << pair.name << ": allocation " << n << " never came";
      expectOneLineOrNoHarm(pair, clean, got, std::string(pair.name) + ", allocation " + std::to_string(n));
    }
    allocations.failAt = 0;
    for (long n = 1; n <= readCount; n++) {
      reads.failAt = n;
      Outcome got = build(pair);
      // A read that fails is said, whatever it cost.
      EXPECT_NE(got.printed, "") << pair.name << ", read " << n;
      expectOneLineOrNoHarm(pair, clean, got, std::string(pair.name) + ", read " + std::to_string(n));
    }
    reads.failAt = 0;
  }
}

// The stream of an RLE8 picture that paints every row, its read failing once where the
// pixels start (the third read: the headers, the palette, then the stream): the stream
// is not taken up again from a piece it lost; the rows not read are black, and said so.
TEST(ReadingFaults, RleStreamWhoseReadFailsOnceIsNotReadOnFromTheWrongPlace) {
  std::string color = writeTempFile("tumble_faults_rle.bmp", buildBmp(absoluteRle8(64, 48)));
  Pair pair{"rle8", color, "", 4096};
  Outcome clean = build(pair);
  ASSERT_TRUE(clean.built);
  reads.failAt = 3;
  Outcome got = build(pair);
  reads.failAt = 0;
  ASSERT_TRUE(reads.failed);
  EXPECT_EQ(got.printed, "tumble: " + color + ": cannot read file\n");
  ASSERT_EQ(got.rgba.size(), clean.rgba.size());
  int wrongRows = 0, blackRows = 0;
  for (int y = 0; y < 48; y++) {
    bool black = true, same = true;
    for (int x = 0; x < 64; x++) {
      uint32_t p = got.rgba[static_cast<size_t>(y) * 64 + x];
      black = black && p == 0x000000FF;
      same = same && p == clean.rgba[static_cast<size_t>(y) * 64 + x];
    }
    blackRows += black;
    wrongRows += !black && !same;
  }
  EXPECT_EQ(wrongRows, 0);
  EXPECT_EQ(blackRows, 48);
}

}  // namespace
