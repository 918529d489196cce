// bmp_fixture.cpp: shared helpers for the texture tests.
#include "bmp_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "whole_picture.h"

std::vector<uint32_t> pixelsOf(const RgbImage& image) {
  // Widening one factor first makes the product a size_t, so a large picture does not overflow
  // int.
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < pixels.size(); i++) {
    const unsigned char* p = image.data + i * 3;
    // Bytes 1, 2, 3 become 0x010203.
    pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return pixels;
}

namespace {

// The files this test program wrote, removed as it ends.
struct TempFiles {
  // A set, so a name requested twice is removed once.
  std::set<std::string> paths;
  ~TempFiles() {
    for (const std::string& path : paths) std::remove(path.c_str());
  }
};
// Static storage: the destructor runs at normal program exit, but not after an abort.
TempFiles tempFiles;

int processId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

}  // namespace

std::string tempPath(const std::string& name) {
  std::string path = testing::TempDir() + "tumble_" + std::to_string(processId()) + "_" + name;
  // Recorded before any file exists; if none is ever written, the remove merely fails and its
  // result is ignored.
  tempFiles.paths.insert(path);
  return path;
}

std::string writeTempFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string path = tempPath(name);
  FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  // EXPECT_NE records a failure but carries on, so a null file must still be kept from fwrite and
  // fclose.
  if (file) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  }
  return path;
}

FileRead readBmpFileCapturingStderr(const std::string& path) {
  testing::internal::CaptureStderr();
  RgbImage* image = readBmpFile(path.c_str());
  // Pushes out any buffered text before the capture ends on the next line.
  std::fflush(stderr);
  return {image, testing::internal::GetCapturedStderr()};
}

FileRead loadBitmapFileCapturingStderr(const char* path) {
  // Pairs with GetCapturedStderr below; googletest permits one stderr capture at a time, so these
  // calls cannot nest.
  testing::internal::CaptureStderr();
  RgbImage* image = loadBitmapFile(path);
  std::fflush(stderr);
  return {image, testing::internal::GetCapturedStderr()};
}
