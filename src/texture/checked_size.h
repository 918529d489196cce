// checked_size.h: size arithmetic that says when it would wrap rather than wrapping, so
// that what a file declares cannot turn into a small allocation on a 32-bit target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// *product = a * b; false, *product untouched, if that does not fit a size_t.
inline bool multiplySize(uint64_t a, uint64_t b, size_t* product) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return false;
  uint64_t wide = a * b;
  if (wide > std::numeric_limits<size_t>::max()) return false;
  *product = static_cast<size_t>(wide);
  return true;
}

// *product = a * b * c, as above.
inline bool multiplySize(uint64_t a, uint64_t b, uint64_t c, size_t* product) {
  size_t ab = 0;
  return multiplySize(a, b, &ab) && multiplySize(ab, c, product);
}
