// fuzz_replay_test.cpp: every kept fuzz input (fuzz/seeds, fuzz/corpus,
// fuzz/crashes) through the fuzzer's own checks, without libFuzzer; and tiny
// files claiming huge pictures, which must be refused without a big
// allocation unless, being RLE, they honestly describe a mostly black one,
// which then comes row by row without one.
// Folders listed with 64-bit offsets and inode numbers: without them a 32-bit build's
// readdir fails (EOVERFLOW) on file systems that hand out wider ones.
#define _FILE_OFFSET_BITS 64
#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "bmp_fixture.h"
#include "bmp_writer.h"
#include "decode_check.h"
#include "whole_picture.h"

namespace {

const std::string kFuzzDir = TUMBLE_FUZZ_DIR;

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    for (;;) {
      // readdir tells a failure from the folder's end only through errno.
      errno = 0;
      dirent* entry = readdir(dir);
      if (!entry) break;
      std::string name = entry->d_name;
      if (name != "." && name != ".." && name != "README.md") names.push_back(name);
    }
    if (errno != 0) ADD_FAILURE() << "listing " << folder << ": " << std::strerror(errno);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The whole file in a block of exactly its size, so AddressSanitizer flags any read past it.
std::vector<unsigned char> readExactly(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  std::fclose(file);
  return bytes;
}

class KeptInputs : public testing::TestWithParam<const char*> {};

TEST_P(KeptInputs, PassTheFuzzerChecksAndReadTheSameFromFile) {
  std::string folder = kFuzzDir + "/" + GetParam();
  std::vector<std::string> names = filesIn(folder);
  // Only crashes/ may be empty: it keeps what once failed, if anything did.
  if (std::string(GetParam()) != "crashes") {
    EXPECT_FALSE(names.empty()) << folder << " holds no inputs";
  }
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    std::vector<unsigned char> bytes = readExactly(path);
    EXPECT_EQ(checkDecode(bytes.data(), bytes.size()), "") << path;

    // The file entry reads the same bytes through its own source.
    RgbImage* fromMemory = decodeBmp(bytes.data(), bytes.size(), nullptr);
    FileRead fromFile = readBmpFileCapturingStderr(path);
    EXPECT_EQ(fromFile.image != nullptr, fromMemory != nullptr) << path;
    if (fromFile.image && fromMemory) {
      // Compared as bytes: a kept RLE input may be a 3 GiB picture, mostly untouched pages.
      ASSERT_EQ(fromFile.image->width, fromMemory->width) << path;
      ASSERT_EQ(fromFile.image->height, fromMemory->height) << path;
      size_t bytes = static_cast<size_t>(fromMemory->width) * static_cast<size_t>(fromMemory->height) * 3;
      EXPECT_EQ(std::memcmp(fromFile.image->data, fromMemory->data, bytes), 0) << path;
    }
    freeRgbImage(fromMemory);
    freeRgbImage(fromFile.image);
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptInputs, testing::Values("seeds", "corpus", "crashes"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// Headers that claim a huge picture over a handful of pixel bytes.
struct HugeClaim {
  const char* name;
  uint32_t headerSize;
  int32_t width, height;
  uint16_t bitCount;
  uint32_t compression;
  const char* reason;
};

const HugeClaim kHugeClaims[] = {
    {"Tiny60000x60000", 40, 60000, 60000, 24, 0, "width or height out of range"},
    {"Tiny32768x32768", 40, 32768, 32768, 24, 0, "file too short for its pixel data"},
    {"TinyTopDown32768x32768", 40, 32768, -32768, 32, 0, "file too short for its pixel data"},
    {"TinyPaletted32768x32768", 40, 32768, 32768, 1, 0, "file too short for its pixel data"},
    {"TinyOs2v1_65535x65535", 12, 65535, 65535, 24, 0, "width or height out of range"},
};

void PrintTo(const HugeClaim& c, std::ostream* out) { *out << c.name; }

class HugeClaimTest : public testing::TestWithParam<HugeClaim> {};

TEST_P(HugeClaimTest, IsRefusedWithoutABigAllocation) {
  const HugeClaim& c = GetParam();
  BmpLayout s;
  s.headerSize = c.headerSize;
  s.width = c.width;
  s.height = c.height;
  s.bitCount = c.bitCount;
  s.compression = c.compression;
  s.pixels = {0x00, 0x00, 0xFF, 0x01, 0x00, 0x01};  // also an RLE stream: a run, then the end
  std::vector<unsigned char> file = buildBmp(s);

  const char* reason = nullptr;
  startAllocationWatch();
  RgbImage* image = decodeBmp(file.data(), file.size(), &reason);
  AllocationPeak peak = stopAllocationWatch();
  EXPECT_EQ(image, nullptr);
  freeRgbImage(image);
  EXPECT_STREQ(reason, c.reason);
  EXPECT_LE(peak.largestBlock, kDecoderHeapSlack);
  EXPECT_LE(peak.mostLive, kDecoderHeapSlack);
  EXPECT_EQ(checkDecode(file.data(), file.size()), "");
}

INSTANTIATE_TEST_SUITE_P(Fuzz, HugeClaimTest, testing::ValuesIn(kHugeClaims),
                         [](const testing::TestParamInfo<HugeClaim>& info) {
                           return std::string(info.param.name);
                         });

// Keeps the one row painted and counts the rest, which must come black.
class PaintedRows : public PictureRows {
 public:
  const char* begin(const PictureShape& shape) override {
    row_.assign(static_cast<size_t>(shape.width) * 3, 0x5A);
    return nullptr;
  }
  unsigned char* rowSpace(int y) override {
    paintedRow_ = y;
    return row_.data();
  }
  void rowDone(int) override { painted_++; }
  void blackRow(int) override { black_++; }

  std::vector<unsigned char> row_;
  int paintedRow_ = -1, painted_ = 0, black_ = 0;
};

// An RLE stream of a few bytes may describe a huge, mostly black picture: its
// rows come one at a time, the unpainted ones as black, never written, and the
// decoder holds no more than a few rows' worth of heap.
TEST(HugeRlePicture, GivesBlackRowsAroundWhatTheStreamPaints) {
  for (uint32_t compression : {kRle8, kRle4}) {
    BmpLayout s = bmpLayout(40, 32768, 32768, compression == kRle8 ? 8 : 4, compression);
    s.palette = {0x000000, 0xFF8000};
    unsigned char ones = compression == kRle8 ? 0x01 : 0x11;
    s.pixels = {0x00, 0x00, 0x02, ones, 0x00, 0x01};  // end of line, two of index 1, end of bitmap
    std::vector<unsigned char> file = buildBmp(s);

    PaintedRows rows;
    const char* reason = nullptr;
    startAllocationWatch();
    bool decoded = decodeBmpRows(file.data(), file.size(), rows, &reason);
    AllocationPeak peak = stopAllocationWatch();
    ASSERT_TRUE(decoded) << reason;
    EXPECT_EQ(rows.paintedRow_, 1);
    EXPECT_EQ(rows.painted_, 1);
    EXPECT_EQ(rows.black_, 32767);
    EXPECT_EQ(std::vector<unsigned char>(rows.row_.begin(), rows.row_.begin() + 9),
              (std::vector<unsigned char>{0xFF, 0x80, 0, 0xFF, 0x80, 0, 0, 0, 0}));
    EXPECT_EQ(rows.row_.back(), 0);  // the rest of the painted row black
    EXPECT_LE(peak.mostLive, size_t{32768} * 3 + kDecoderHeapSlack);
    EXPECT_EQ(checkDecode(file.data(), file.size()), "");
  }
}

// Blocks handed through a volatile cannot be optimised away with their malloc.
void* volatile escaped;

TEST(AllocationWatch, SeesBlocksAndWhatIsHeldAtOnce) {
  // Without this the budget checks above could pass by seeing nothing.
  startAllocationWatch();
  void* first = escaped = std::malloc(300000);
  void* second = escaped = std::malloc(200000);
  std::free(first);
  void* third = escaped = std::realloc(second, 250000);
  AllocationPeak peak = stopAllocationWatch();
  std::free(third);
  EXPECT_EQ(peak.largestBlock, 300000u);
  EXPECT_GE(peak.mostLive, 500000u);
  EXPECT_LT(peak.mostLive, 760000u);  // no more than every block at once, with a little rounding
}

TEST(AllocationWatch, ADecodeIsHeldToItsBudget) {
  // A 1000x1000 picture of 24 bits: the picture's block is seen, and within budget.
  BmpLayout s;
  s.width = s.height = 1000;
  s.pixels.assign(1000 * 1000 * 3, 0x40);
  std::vector<unsigned char> file = buildBmp(s);
  startAllocationWatch();
  RgbImage* image = decodeBmp(file.data(), file.size(), nullptr);
  AllocationPeak peak = stopAllocationWatch();
  ASSERT_NE(image, nullptr);
  freeRgbImage(image);
  EXPECT_EQ(peak.largestBlock, 3000000u);
  EXPECT_EQ(checkDecode(file.data(), file.size()), "");
}

}  // namespace
