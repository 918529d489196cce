// byte_source.h: where a BMP file's bytes come from, a buffer in memory or a file read
// in pieces, and the little-endian numbers in them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "texture/file_reader.h"

// Bytes read from a file are taken in pieces of about this size, small enough to stay
// in cache while they are converted; the decoder does one piece's work at a time.
constexpr uint64_t kPieceBytes = 256 * 1024;

inline uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
inline uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

class ByteSource {
 public:
  explicit ByteSource(uint64_t size) : size_(size) {}
  virtual ~ByteSource() = default;
  uint64_t size() const { return size_; }
  // Whether piece() needs a buffer of its own to read into.
  virtual bool needsBuffer() const = 0;
  // The n bytes at offset: where they lie in memory, or read into buffer (n bytes
  // long); null if they are not all there.
  const unsigned char* piece(uint64_t offset, uint64_t n, unsigned char* buffer);
  // Copies n bytes at offset into dst; false if they are not all there.
  bool read(uint64_t offset, void* dst, uint64_t n);
  // Whether a read has failed (an I/O error, or a file cut short). That is final:
  // every read after it fails too, so no reader goes on from a piece it lost.
  bool failed() const { return failed_; }

 private:
  virtual const unsigned char* fetch(uint64_t offset, uint64_t n, unsigned char* buffer) = 0;
  uint64_t size_;
  bool failed_ = false;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const unsigned char* bytes, size_t size) : ByteSource(size), bytes_(bytes) {}
  bool needsBuffer() const override { return false; }

 private:
  const unsigned char* fetch(uint64_t offset, uint64_t, unsigned char*) override { return bytes_ + offset; }
  const unsigned char* bytes_;
};

// Reads through the platform's file reader. The size is the file's when it was opened:
// a file that grows is read as it was, and one cut short fails the read of what it lost.
class FileSource : public ByteSource {
 public:
  explicit FileSource(FileReader* file) : ByteSource(fileReaderSize(file)), file_(file) {}
  bool needsBuffer() const override { return true; }

 private:
  const unsigned char* fetch(uint64_t offset, uint64_t n, unsigned char* buffer) override {
    return readFileAt(file_, offset, buffer, n) ? buffer : nullptr;
  }
  FileReader* file_;
};

// The bytes of a run-length stream, fetched a piece at a time from start to the end of
// the source. The stream ends at the source's end, or where a piece cannot be read.
class StreamBytes {
 public:
  // buffer holds kPieceBytes, or is null where the source needs none.
  StreamBytes(ByteSource& source, uint64_t start, unsigned char* buffer)
      : source_(source), next_(start), buffer_(buffer) {}
  // The next byte, or -1 at the end.
  int next() {
    if (at_ == end_ && !refill()) return -1;
    return *at_++;
  }
  // Passes over n bytes without looking at them; false if the stream ends first.
  bool skip(uint64_t n);
  // Passes over the encoded runs (a count byte that is not 0, then runBytes - 1 more)
  // that follow in the piece at hand: a loop over bytes, nothing else.
  void skipEncodedRuns(unsigned runBytes);
  // Whether the stream ended because the source could not be read.
  bool failed() const { return source_.failed(); }
  // Pieces fetched so far: the decoder's measure of work done.
  uint64_t piecesFetched() const { return pieces_; }

 private:
  bool refill();
  ByteSource& source_;
  uint64_t next_;
  unsigned char* buffer_;
  const unsigned char* at_ = nullptr;
  const unsigned char* end_ = nullptr;
  uint64_t pieces_ = 0;
};
