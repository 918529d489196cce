// uncompressed_rows.h: the rows of a picture stored without compression, converted to
// R,G,B a piece of whole rows at a time while the piece is in cache, bottom row first
// whatever the order they are stored in.
#pragma once

#include <cstdint>
#include <memory>

#include "texture/bmp_headers.h"
#include "texture/picture_rows.h"
#include "texture/row_reader.h"

class UncompressedRows : public RowReader {
 public:
  // profile, where not null, is applied to each row; the rows' taker must have begun.
  UncompressedRows(ByteSource& source, const BmpFormat& format, SrgbConversion* profile, PictureRows& rows);
  // Before any step: the reason it cannot go on (no memory for its buffers), or null.
  const char* start();
  bool step() override;

 private:
  uint64_t fileRow(uint64_t y) const;
  // width pixels from src to R,G,B at dst: a row, or a run of whole 24-bit rows.
  void convertRows(const unsigned char* src, unsigned char* dst, size_t width) const;

  ByteSource& source_;
  const BmpFormat& format_;
  SrgbConversion* profile_;
  PictureRows& rows_;
  uint64_t stride_ = 0, payload_ = 0, rowsPerPiece_ = 1;
  uint64_t nextRow_ = 0;   // the next picture row to give, bottom row first
  bool together_ = false;  // rows may be read where the taker keeps them together (step)
  std::unique_ptr<unsigned char[]> buffer_;
  std::unique_ptr<uint64_t[]> pairs_;
};
