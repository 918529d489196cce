// bmp_decoder.h: reads BMP files (Windows and OS/2 flavours) into RgbImage.
#pragma once

#include <cstddef>

#include "texture/rgb_image.h"

// Decodes a whole BMP file held in memory. Returns a new picture laid out as
// RgbImage describes (the bitmap's own width and height, R,G,B, bottom row
// first), owned by the caller. On refusal returns null and, if reason is not
// null, sets *reason to a short static description. Never prints.
RgbImage* decodeBmp(const unsigned char* bytes, size_t size, const char** reason);

// Reads and decodes the BMP file fileName (opened once). On any failure,
// including a file that cannot be opened, prints one line
// "tumble: <fileName>: <reason>" to stderr and returns null. A null fileName
// gives null and prints nothing.
RgbImage* readBmpFile(const char* fileName);
