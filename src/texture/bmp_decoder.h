// bmp_decoder.h: reads BMP files (Windows and OS/2 flavours), row by row into
// whoever takes them, or whole into an RgbImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "texture/picture_rows.h"
#include "texture/rgb_image.h"

// One picture read a piece at a time (about 256 KiB of its file, or a picture's rows
// worth as much), so that the caller can draw, or give up, between pieces.
class BmpReading {
 public:
  BmpReading();
  ~BmpReading();
  // Opens fileName (read in pieces, never mapped), reads its headers and begins rows.
  // On refusal, a file that cannot be opened included, prints one line
  // "tumble: <fileName>: <reason>" to stderr and returns false.
  bool startFile(const char* fileName, PictureRows& rows);
  // The same for a file held in memory; never prints: on refusal *reason, if reason is
  // not null, is set to a short static description.
  bool startMemory(const unsigned char* bytes, size_t size, PictureRows& rows, const char** reason);
  // Gives the next piece's rows; false once every row has been given. A file that can
  // no longer be read (an I/O error, or cut short since it was opened) prints its one
  // line; what was read stays, and the rows left are given black. One that grows is
  // read as it was when opened.
  bool step();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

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
