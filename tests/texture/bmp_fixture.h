// bmp_fixture.h: small helpers the texture tests share for looking at decoded
// pictures and for running a decode through the file entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rgb_image.h"

// The picture's pixels as 0xRRGGBB, bottom row first (as RgbImage keeps them).
std::vector<uint32_t> pixelsOf(const RgbImage& image);

// A path in the temporary folder named for this process, so that test programs run side
// by side (two builds' suites at once, say) never write or read each other's files; the
// file there is removed as the program ends.
std::string tempPath(const std::string& name);
// Writes bytes to a fresh file at tempPath(name) and returns its path.
std::string writeTempFile(const std::string& name, const std::vector<unsigned char>& bytes);

// Result of readBmpFile with everything it printed to stderr.
struct FileRead {
  RgbImage* image;
  std::string stderrText;
};
FileRead readBmpFileCapturingStderr(const std::string& path);
FileRead loadBitmapFileCapturingStderr(const char* path);
