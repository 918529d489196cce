// bmp_decoder.h: reads BMP files (Windows and OS/2 flavours), row by row into
// whoever takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "texture/picture_rows.h"

// One picture read a piece at a time (about 256 KiB of its file, or a picture's rows
// worth as much), so that the caller can draw, or give up, between pieces.
class BmpReading {
 public:
  BmpReading();
  ~BmpReading();
  // Opens fileName (read in pieces, never mapped), reads its headers and begins rows.
  // On refusal prints one line "tumble: <fileName>: <reason>" to stderr and returns
  // false; for a file that does not open at all ("No such file or directory"), only
  // where sayIfNotOpening: a picture looked for may well be absent.
  bool startFile(const char* fileName, PictureRows& rows, bool sayIfNotOpening = true);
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
