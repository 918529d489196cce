// byte_source.cpp: the byte sources' reading and the run-length stream's pieces.
#include "texture/byte_source.h"

#include <cstring>

namespace {

const uint16_t kProbe = 1;
const bool kLittleEndian = *reinterpret_cast<const unsigned char*>(&kProbe) == 1;

}  // namespace

const unsigned char* ByteSource::piece(uint64_t offset, uint64_t n, unsigned char* buffer) {
  if (failed_ || offset > size_ || n > size_ - offset) return nullptr;
  const unsigned char* bytes = fetch(offset, n, buffer);
  if (!bytes) failed_ = true;
  return bytes;
}

bool ByteSource::read(uint64_t offset, void* dst, uint64_t n) {
  unsigned char* to = static_cast<unsigned char*>(dst);
  const unsigned char* from = piece(offset, n, to);
  if (from && from != to && n > 0) std::memcpy(to, from, static_cast<size_t>(n));
  return from != nullptr;
}

bool StreamBytes::skip(uint64_t n) {
  uint64_t here = static_cast<uint64_t>(end_ - at_);
  if (n <= here) {
    at_ += n;
    return true;
  }
  // Whole pieces past the buffered ones are never fetched.
  n -= here;
  at_ = end_;
  uint64_t left = source_.size() - next_;
  if (n > left) {
    next_ = source_.size();
    return false;
  }
  next_ += n;
  return true;
}

void StreamBytes::skipEncodedRuns(unsigned runBytes) {
  // Eight bytes at a time while none of their count bytes is 0: with every other
  // byte set, a word has a zero byte only where a count is 0.
  const uint64_t others = runBytes == 4 ? (kLittleEndian ? 0xFFFFFF00FFFFFF00u : 0x00FFFFFF00FFFFFFu)
                                       : (kLittleEndian ? 0xFF00FF00FF00FF00u : 0x00FF00FF00FF00FFu);
  const uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  while (end_ - at_ >= 8) {
    uint64_t word;
    std::memcpy(&word, at_, 8);
    word |= others;
    if ((word - ones) & ~word & highs) break;
    at_ += 8;
  }
  while (static_cast<size_t>(end_ - at_) >= runBytes && *at_ != 0) at_ += runBytes;
}

bool StreamBytes::refill() {
  uint64_t left = source_.size() - next_;
  uint64_t n = left < kPieceBytes ? left : kPieceBytes;
  if (n == 0) return false;
  const unsigned char* piece = source_.piece(next_, n, buffer_);
  if (!piece) return false;
  pieces_++;
  next_ += n;
  at_ = piece;
  end_ = piece + n;
  return true;
}
