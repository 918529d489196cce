// row_reader.h: a picture's rows read from its file a piece at a time into a taker
// (uncompressed_rows.h, rle_rows.h), so that whoever drives the reading can stop or do
// other work between pieces.
#pragma once

class RowReader {
 public:
  virtual ~RowReader() = default;
  // Reads about one piece of the file and hands on the rows it makes; false once every
  // row has been given.
  virtual bool step() = 0;
  // Why reading stopped short, the file no longer read, or null; every row after that
  // was given as black.
  const char* ioError() const { return ioError_; }

 protected:
  const char* ioError_ = nullptr;
};
