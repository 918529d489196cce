// bmp_decoder.h: reads BMP files (Windows and OS/2 flavours), row by row into
// whoever takes them, or whole into an RgbImage.
#pragma once

#include <cstddef>

#include "texture/rgb_image.h"

// What the headers say about the picture, told before any row.
struct PictureShape {
  int width;
  int height;
  bool topRowFirst;    // rows come top row first (a top-down file), else bottom row first
  bool mayLeaveBlack;  // a run-length stream, which may leave rows never painted
  bool storedBgr;      // every row is offered as stored, B,G,R, to storedRow first
};

// Takes a picture's rows as the decoder makes them, in the file's order, each
// row once: either written (rowSpace, then rowDone) or black (blackRow).
class PictureRows {
 public:
  virtual ~PictureRows() = default;
  // Before any row; false stops the decode with "out of memory".
  virtual bool begin(const PictureShape& shape) = 0;
  // Where the decoder writes row y (0 = bottom): width pixels of R,G,B.
  virtual unsigned char* rowSpace(int y) = 0;
  // Row y is written, at rowSpace(y).
  virtual void rowDone(int y) = 0;
  // Row y is all black; nothing was written for it.
  virtual void blackRow(int y) = 0;
  // Where the shape says so, row y as the file stores it: width pixels of
  // B,G,R at bgr, there only for the call. True if the taker took it so; false
  // to have it as ever, through rowSpace and rowDone.
  virtual bool storedRow(int y, const unsigned char* bgr) {
    (void)y, (void)bgr;
    return false;
  }
  // Where the taker keeps count rows from y (in the file's order) one after
  // another, as rowSpace would give them, or null; then the decoder may read
  // them from the file straight into place and convert them there.
  virtual unsigned char* rowsInPlace(int y, int count) {
    (void)y, (void)count;
    return nullptr;
  }
};

// Decodes a whole BMP file held in memory into rows. True once every row has
// been given; on refusal false and, if reason is not null, *reason set to a
// short static description (rows given before a refusal are void). Never prints.
bool decodeBmpRows(const unsigned char* bytes, size_t size, PictureRows& rows, const char** reason);

// Reads the BMP file fileName (opened once, read in pieces with no mapping)
// into rows. On any failure, a file that cannot be opened included, prints one
// line "tumble: <fileName>: <reason>" to stderr and returns false. A file cut
// short while it is read is refused, or for a run-length stream gives the
// picture so far; one that grows is read as it was when opened.
bool readBmpFileRows(const char* fileName, PictureRows& rows);

// decodeBmpRows into a new picture laid out as RgbImage describes (the
// bitmap's own width and height, R,G,B, bottom row first), owned by the
// caller; null on refusal.
RgbImage* decodeBmp(const unsigned char* bytes, size_t size, const char** reason);

// readBmpFileRows into a new picture, as decodeBmp; null (after the one line)
// on failure, and for a null fileName, which prints nothing.
RgbImage* readBmpFile(const char* fileName);
