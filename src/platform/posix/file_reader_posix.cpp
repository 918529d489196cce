// file_reader_posix.cpp: file reading on POSIX systems: pread(2) straight into
// the caller's buffer (no stdio buffer to copy through, and no seeking).
// 64-bit file offsets on 32-bit systems too, so that files past 2 GiB read right.
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "texture/file_reader.h"

struct FileReader {
  int fd;
  uint64_t size;
};

namespace {

// O_NONBLOCK so that opening a FIFO returns at once instead of waiting for a
// writer; on a regular file it changes nothing.
int openNonBlocking(const char* fileName) {
  int fd;
  do {
    fd = open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

bool fileOpensForReading(const char* fileName) {
  int fd = openNonBlocking(fileName);
  if (fd < 0) return false;
  close(fd);
  return true;
}

const char* whyFileDoesNotOpen(const char* fileName) {
  int fd = openNonBlocking(fileName);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return nullptr;
}

FileReader* openFileReader(const char* fileName, const char** reason, bool* opened) {
  int fd = openNonBlocking(fileName);
  *opened = fd >= 0;
  if (fd < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    close(fd);
    *reason = "cannot read file";
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    *reason = "not a regular file";
    return nullptr;
  }
  FileReader* file = static_cast<FileReader*>(std::malloc(sizeof(FileReader)));
  if (!file) {
    close(fd);
    *reason = "out of memory";
    return nullptr;
  }
  file->fd = fd;
  file->size = static_cast<uint64_t>(status.st_size);
  return file;
}

uint64_t fileReaderSize(const FileReader* file) { return file->size; }

bool readFileAt(FileReader* file, uint64_t offset, void* dst, uint64_t n) {
  unsigned char* to = static_cast<unsigned char*>(dst);
  // An offset off_t cannot hold is refused, never wrapped.
  constexpr uint64_t maxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > maxOffset || n > maxOffset - offset || n > std::numeric_limits<size_t>::max()) return false;
  while (n > 0) {
    ssize_t got = pread(file->fd, to, static_cast<size_t>(n), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<uint64_t>(got);
  }
  return true;
}

void closeFileReader(FileReader* file) {
  if (!file) return;
  close(file->fd);
  std::free(file);
}
