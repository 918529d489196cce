// file_change_test.cpp: a file cut short or grown by another writer while the
// decoder reads it. The test itself changes the file from inside the read, when a
// chosen row arrives, so the change lands between two of the reader's pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "bmp_writer.h"
#include "whole_picture.h"

namespace {

constexpr int kSide = 512;  // rows of 1.5 KiB at 24 bits: many pieces of the reader's size

// Keeps the rows it is given, and calls change once row number changeAt has come.
class ChangingRows : public PictureRows {
 public:
  ChangingRows(int changeAt, std::function<void()> change) : changeAt_(changeAt), change_(std::move(change)) {}
  const char* begin(const PictureShape& shape) override {
    width_ = shape.width;
    pixels_.assign(static_cast<size_t>(shape.width) * shape.height * 3, 0);
    seen_.assign(static_cast<size_t>(shape.height), 0);
    return nullptr;
  }
  unsigned char* rowSpace(int y) override { return &pixels_[static_cast<size_t>(y) * width_ * 3]; }
  void rowDone(int y) override { arrived(y); }
  void blackRow(int y) override { arrived(y); }

  std::vector<unsigned char> pixels_;
  std::vector<int> seen_;  // how often each row came

 private:
  void arrived(int y) {
    seen_.at(static_cast<size_t>(y))++;
    if (++rows_ == changeAt_) change_();
  }
  int changeAt_;
  std::function<void()> change_;
  int width_ = 0;
  int rows_ = 0;
};

struct Read {
  bool ok;
  std::string stderrText;
};

Read readChanging(const std::string& path, ChangingRows& rows) {
  testing::internal::CaptureStderr();
  bool ok = readBmpFileRows(path.c_str(), rows);
  std::fflush(stderr);
  return {ok, testing::internal::GetCapturedStderr()};
}

// A picture of varied bytes, so rows read from the wrong place would show.
std::vector<unsigned char> variedPixels(size_t bytes) {
  std::vector<unsigned char> pixels(bytes);
  for (size_t i = 0; i < bytes; i++) pixels[i] = static_cast<unsigned char>(i * 7 + i / 977);
  return pixels;
}

// A read error says so in one line and keeps the picture read so far: the rows
// before the cut as stored, every later one black.
TEST(FileChange, CutShortDuringTheReadSaysSoAndKeepsThePictureSoFar) {
  BmpLayout layout = bmpLayout(40, kSide, kSide, 24);
  layout.pixels = variedPixels(size_t{kSide} * kSide * 3);
  std::vector<unsigned char> file = buildBmp(layout);
  std::string path = writeTempFile("cut_24.bmp", file);
  RgbImage* whole = decodeBmp(file.data(), file.size(), nullptr);
  ASSERT_NE(whole, nullptr);
  ChangingRows rows(10, [&] { std::filesystem::resize_file(path, file.size() / 2); });
  Read read = readChanging(path, rows);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.stderrText, "tumble: " + path + ": cannot read file\n");
  for (size_t y = 0; y < rows.seen_.size(); y++) EXPECT_EQ(rows.seen_[y], 1) << "row " << y;
  size_t rowBytes = size_t{kSide} * 3;
  EXPECT_TRUE(std::equal(whole->data, whole->data + 10 * rowBytes, rows.pixels_.begin()));
  size_t topRow = size_t{kSide - 1} * rowBytes;
  EXPECT_TRUE(std::all_of(rows.pixels_.begin() + topRow, rows.pixels_.end(), [](unsigned char b) { return b == 0; }));
  freeRgbImage(whole);
  std::remove(path.c_str());
}

TEST(FileChange, RunLengthStreamCutShortSaysSoAndGivesThePictureSoFar) {
  // Rows of alternating runs, long enough that the stream spans many pieces.
  BmpLayout layout = bmpLayout(40, kSide, kSide, 8, kRle8);
  layout.palette = {0x000000, 0xFF0000, 0x00FF00};
  for (int y = 0; y < kSide; y++) {
    for (int x = 0; x < kSide; x += 2) {
      layout.pixels.push_back(2);
      layout.pixels.push_back(static_cast<unsigned char>(1 + (x / 2 + y) % 2));
    }
    layout.pixels.push_back(0);
    layout.pixels.push_back(0);
  }
  layout.pixels.push_back(0);
  layout.pixels.push_back(1);
  std::vector<unsigned char> file = buildBmp(layout);
  std::string path = writeTempFile("cut_rle8.bmp", file);
  ChangingRows rows(10, [&] { std::filesystem::resize_file(path, file.size() / 2); });
  Read read = readChanging(path, rows);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.stderrText, "tumble: " + path + ": cannot read file\n");
  for (size_t y = 0; y < rows.seen_.size(); y++) EXPECT_EQ(rows.seen_[y], 1) << "row " << y;
  // The bottom rows as painted, the top row black: past the cut.
  const unsigned char red[3] = {0xFF, 0, 0};
  EXPECT_TRUE(std::equal(red, red + 3, rows.pixels_.begin()));
  size_t topRow = size_t{kSide - 1} * kSide * 3;
  EXPECT_TRUE(std::all_of(rows.pixels_.begin() + topRow, rows.pixels_.end(), [](unsigned char b) { return b == 0; }));
  std::remove(path.c_str());
}

TEST(FileChange, GrownDuringTheReadIsReadAsItWasWhenOpened) {
  BmpLayout layout = bmpLayout(40, kSide, kSide, 24);
  layout.pixels = variedPixels(size_t{kSide} * kSide * 3);
  std::vector<unsigned char> file = buildBmp(layout);
  std::string path = writeTempFile("grown_24.bmp", file);
  RgbImage* expected = decodeBmp(file.data(), file.size(), nullptr);
  ASSERT_NE(expected, nullptr);
  ChangingRows rows(10, [&] {
    FILE* grow = std::fopen(path.c_str(), "ab");
    ASSERT_NE(grow, nullptr);
    std::vector<unsigned char> more(1 << 20, 0x5A);
    std::fwrite(more.data(), 1, more.size(), grow);
    std::fclose(grow);
  });
  Read read = readChanging(path, rows);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.stderrText, "");
  EXPECT_TRUE(rows.pixels_ == std::vector<unsigned char>(expected->data, expected->data + rows.pixels_.size()));
  freeRgbImage(expected);
  std::remove(path.c_str());
}

}  // namespace
