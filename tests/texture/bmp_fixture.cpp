// bmp_fixture.cpp: shared helpers for the texture tests.
#include "bmp_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "whole_picture.h"

std::vector<uint32_t> pixelsOf(const RgbImage& image) {
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < pixels.size(); i++) {
    const unsigned char* p = image.data + i * 3;
    pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return pixels;
}

std::string writeTempFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string path = testing::TempDir() + "tumble_" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  if (file) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  }
  return path;
}

FileRead readBmpFileCapturingStderr(const std::string& path) {
  testing::internal::CaptureStderr();
  RgbImage* image = readBmpFile(path.c_str());
  std::fflush(stderr);
  return {image, testing::internal::GetCapturedStderr()};
}

FileRead loadBitmapFileCapturingStderr(const char* path) {
  testing::internal::CaptureStderr();
  RgbImage* image = loadBitmapFile(path);
  std::fflush(stderr);
  return {image, testing::internal::GetCapturedStderr()};
}
