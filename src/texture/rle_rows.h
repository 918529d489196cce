// rle_rows.h: the rows of an RLE4, RLE8 or RLE24 stream, decoded as it is read. A row is
// black until the stream paints it; runs and jumps that stray past the picture's edges
// cost nothing beyond reading their bytes: no pixel outside the picture is ever visited.
#pragma once

#include <cstdint>
#include <memory>

#include "texture/bmp_headers.h"
#include "texture/picture_rows.h"
#include "texture/row_reader.h"

class RleRows : public RowReader {
 public:
  // profile, where not null, is applied to each painted row; the rows' taker must have begun.
  RleRows(ByteSource& source, const BmpFormat& format, SrgbConversion* profile, PictureRows& rows);
  // Before any step: the reason it cannot go on (no memory for its buffer), or null.
  const char* start();
  bool step() override;
  // Pixels written so far: never more than the picture has for each row it paints,
  // whatever the stream declares.
  uint64_t paintedPixels() const { return painted_; }

 private:
  bool code();
  bool encodedRun(int count, int value);
  bool absoluteRun(int count);
  void paint(int64_t x, const unsigned char* rgb);
  int64_t visible(int64_t count) const;
  const unsigned char* entry(unsigned index) const { return format_.palette + index * 4; }
  void nextRow();

  ByteSource& source_;
  const BmpFormat& format_;
  SrgbConversion* profile_;
  PictureRows& rows_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::unique_ptr<StreamBytes> stream_;
  int64_t x_ = 0, y_ = 0;
  unsigned char* row_ = nullptr;  // the current row's space, once painted
  bool ended_ = false;            // no more codes: the rows left are black
  uint64_t painted_ = 0;
};
