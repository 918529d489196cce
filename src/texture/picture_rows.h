// picture_rows.h: the taker of a picture's rows, which the decoder and its row readers
// (uncompressed_rows.h, rle_rows.h) write into.
#pragma once

// What the headers say about the picture, told before any row.
struct PictureShape {
  int width;
  int height;
  bool mayLeaveBlack;  // a run-length stream, which may leave rows never painted
  bool storedBgr;      // every row is offered as stored, B,G,R, to storedRow first
  // How the file stores it, as the program tells its user: bits a pixel, and a static
  // word on the coding ("uncompressed", "run-length", "bit fields").
  unsigned bitCount = 0;
  const char* coding = "";
};

// Takes a picture's rows as the decoder makes them, bottom row first whatever the
// file's order (a top-down file, never compressed, is read from its end), each row
// once: either written (rowSpace, then rowDone) or black (blackRow).
class PictureRows {
 public:
  virtual ~PictureRows() = default;
  // Before any row: null to go on, else a short static reason to refuse the picture.
  virtual const char* begin(const PictureShape& shape) = 0;
  // Where the decoder writes row y (0 = bottom): width pixels of R,G,B.
  virtual unsigned char* rowSpace(int y) = 0;
  // Row y is written, at rowSpace(y).
  virtual void rowDone(int y) = 0;
  // Row y is all black; nothing was written for it.
  virtual void blackRow(int y) = 0;
  // Where the taker keeps count rows from y on one after another, each where rowSpace
  // gives it, or null. The decoder may then read rows the file stores as the taker keeps
  // them straight into place and turn them there, sparing a copy of every row; each is
  // still told done (rowDone), and such rows are not offered as stored.
  virtual unsigned char* rowsSpace(int y, int count) {
    (void)y, (void)count;
    return nullptr;
  }
  // Where the shape says so, row y as the file stores it: width pixels of B,G,R at
  // bgr, there only for the call. True if the taker took it so, sparing the turn to
  // R,G,B; false to have it as ever, through rowSpace and rowDone.
  virtual bool storedRow(int y, const unsigned char* bgr) {
    (void)y, (void)bgr;
    return false;
  }
};
