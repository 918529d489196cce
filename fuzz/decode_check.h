// decode_check.h: what every decode must satisfy, whatever the bytes: the fuzzer
// aborts on a failure, and the replay test runs the same check.
#pragma once

#include <cstddef>
#include <string>

// Heap the decoder may use beyond its rows, an embedded profile and the
// picture it returns.
constexpr size_t kDecoderHeapSlack = 64 * 1024;

// Pictures up to this many pixels are also decoded whole, and every byte of
// the picture written: larger ones would only be measured as untouched pages. It is
// the whole-picture entry's budget: beyond it, that entry must refuse.
constexpr size_t kWholePicturePixels = size_t{16} << 20;

// Decodes the bytes (which should sit in a block of exactly size bytes, so
// AddressSanitizer sees any read past them) row by row and checks the outcome:
//   decoded: no reason, width and height in 1..32768, every row given exactly
//            once, bottom row first, and at most a few rows' worth of heap
//            (plus the table of index pairs and the colour management's
//            budget), however tall the picture;
//   refused: a non-empty reason and at most kDecoderHeapSlack bytes of heap.
// A picture of at most kWholePicturePixels is then decoded whole too: the same
// outcome, a pixel block of width * height * 3 bytes, all of it written, and
// no more heap than that block and the budget above.
// Returns "" if all holds, else what did not.
std::string checkDecode(const unsigned char* bytes, size_t size);
