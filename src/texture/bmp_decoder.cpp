// bmp_decoder.cpp: our own BMP reader's entries. The headers are read first
// (bmp_headers.h), then rows a piece at a time (uncompressed_rows.h, rle_rows.h), handed
// to a PictureRows.
#include "texture/bmp_decoder.h"

#include <cstdio>
#include <new>
#include <string>

#include "texture/bmp_headers.h"
#include "texture/byte_source.h"
#include "texture/file_reader.h"
#include "texture/read_failure.h"
#include "texture/rle_rows.h"
#include "texture/uncompressed_rows.h"

struct BmpReading::State {
  ~State() {
    reader.reset();
    closeSrgbConversion(profile);
    source.reset();
    closeFileReader(file);
  }
  std::string fileName;  // to name in its one line; empty for memory, which never prints
  FileReader* file = nullptr;
  std::unique_ptr<ByteSource> source;
  BmpFormat format;
  SrgbConversion* profile = nullptr;
  std::unique_ptr<RowReader> reader;
  const char* notice = nullptr;  // what the user is told of a picture that goes on

  // The headers, then rows.begin, then the reader of the rows; the reason for refusing, or null.
  const char* startRows(PictureRows& rows);
};

const char* BmpReading::State::startRows(PictureRows& rows) {
  State& state = *this;
  ByteSource& source = *state.source;
  BmpFormat& format = state.format;
  const char* refusal = readFormat(source, format);
  if (refusal) return refusal;
  bool rle = format.rleBits != 0;
  // The last row of the file need not carry its padding. An RLE stream may be as short
  // as it likes: what it does not paint is black.
  if (!rle && source.size() - format.pixelOffset <
                  (static_cast<uint64_t>(format.height) - 1) * rowStride(format) + rowPayload(format)) {
    return "file too short for its pixel data";
  }
  // A profile applies to an indexed picture's palette, else to each row.
  const char* why = openProfile(source, format, &state.profile);
  if (why == kProfileTooLarge) {
    state.notice = why;
  } else if (why) {
    return why;
  }
  if (state.profile && format.bitCount <= 8) {
    convertPalette(state.profile, format.palette);
    closeSrgbConversion(state.profile);
    state.profile = nullptr;
  }
  // Stored 24-bit rows differ from R,G,B only in order, which a taker that sums them
  // can mend at the end, sparing a pass over every row.
  bool storedBgr = !rle && format.bitCount == 24 && !state.profile;
  PictureShape shape{static_cast<int>(format.width), static_cast<int>(format.height), rle, storedBgr};
  shape.bitCount = format.bitCount;
  shape.coding = rle ? "run-length" : format.bitfields ? "bit fields" : "uncompressed";
  refusal = rows.begin(shape);
  if (refusal) return refusal;
  if (rle) {
    RleRows* reader = new (std::nothrow) RleRows(source, format, state.profile, rows);
    state.reader.reset(reader);
    return reader ? reader->start() : kOutOfMemory;
  }
  UncompressedRows* reader = new (std::nothrow) UncompressedRows(source, format, state.profile, rows);
  state.reader.reset(reader);
  return reader ? reader->start() : kOutOfMemory;
}

void printReadFailure(const char* fileName, const char* reason) {
  std::fprintf(stderr, "tumble: %s: %s\n", fileName, reason);
}

BmpReading::BmpReading() = default;
BmpReading::~BmpReading() = default;

bool BmpReading::startFile(const char* fileName, PictureRows& rows, bool sayIfNotOpening) {
  state_.reset(new State);
  state_->fileName = fileName;
  const char* reason = nullptr;
  bool opened = false;
  state_->file = openFileReader(fileName, &reason, &opened);
  if (state_->file) {
    state_->source.reset(new FileSource(state_->file));
    reason = state_->startRows(rows);
  }
  if (!reason) {
    if (state_->notice) printReadFailure(state_->fileName.c_str(), state_->notice);
    return true;
  }
  if (opened || sayIfNotOpening) printReadFailure(state_->fileName.c_str(), reason);
  state_.reset();
  return false;
}

bool BmpReading::startMemory(const unsigned char* bytes, size_t size, PictureRows& rows, const char** reason) {
  state_.reset(new State);
  state_->source.reset(new MemorySource(bytes, bytes ? size : 0));
  const char* refusal = state_->startRows(rows);
  if (reason) *reason = refusal;
  if (refusal) state_.reset();
  return !refusal;
}

bool BmpReading::step() {
  if (!state_ || !state_->reader) return false;
  if (state_->reader->step()) return true;
  const char* error = state_->reader->ioError();
  if (error && !state_->fileName.empty()) printReadFailure(state_->fileName.c_str(), error);
  state_.reset();
  return false;
}
