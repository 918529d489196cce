// decode_check.h: what every call of decodeBmp must satisfy, whatever the bytes:
// the fuzzer aborts on a failure, and the replay test runs the same check.
#pragma once

#include <cstddef>
#include <string>

// Heap the decoder may use beyond the picture it returns and a copy of its input.
constexpr size_t kDecoderHeapSlack = 64 * 1024;

// Decodes the bytes (which should sit in a block of exactly size bytes, so
// AddressSanitizer sees any read past them) and checks the outcome:
//   decoded: no reason, width and height in 1..32768, a pixel block of the
//            whole width * height * 3 bytes, and at most width * height * 3 +
//            size + kDecoderHeapSlack + kColorProfileHeapLimit bytes of heap
//            (the last for applying an embedded colour profile);
//   refused: a non-empty reason and at most kDecoderHeapSlack bytes of heap.
// Returns "" if all holds, else what did not.
std::string checkDecode(const unsigned char* bytes, size_t size);
