// whole_picture.h: BMP files read whole into one block, for the tests, tools,
// benchmarks and fuzzer; the program itself reads rows into its texture (texture_build.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rgb_image.h"
#include "texture/bmp_decoder.h"

// Decodes a whole BMP file held in memory into rows: BmpReading to the end. True once
// every row has been given; on refusal false and, if reason is not null, *reason set
// (rows given before a refusal are void). Never prints.
bool decodeBmpRows(const unsigned char* bytes, size_t size, PictureRows& rows, const char** reason);

// Reads the BMP file fileName into rows, as BmpReading does; false (after the one
// line) if it is refused.
bool readBmpFileRows(const char* fileName, PictureRows& rows);

// The most pixels a whole-picture entry below takes by default: a picture as large as
// the largest texture a GL here holds (16384 a side), 768 MiB as R,G,B.
constexpr uint64_t kWholePictureBudget = uint64_t{16384} * 16384;

// decodeBmpRows into a new picture laid out as RgbImage describes (the bitmap's own
// width and height, R,G,B, bottom row first), owned by the caller; null on refusal,
// a picture of more than maxPixels pixels included.
RgbImage* decodeBmp(const unsigned char* bytes, size_t size, const char** reason,
                    uint64_t maxPixels = kWholePictureBudget);

// readBmpFileRows into a new picture, as decodeBmp; null (after the one line) on
// refusal, and for a null fileName, which prints nothing.
RgbImage* readBmpFile(const char* fileName, uint64_t maxPixels = kWholePictureBudget);

// Guarded load: null fileName, or a file fopen cannot open, gives null with no
// message of any kind; otherwise returns readBmpFile(fileName, maxPixels), which
// prints one line to stderr if the file does not decode. The texture build opens its
// files through the same test.
RgbImage* loadBitmapFile(const char* fileName, uint64_t maxPixels = kWholePictureBudget);
