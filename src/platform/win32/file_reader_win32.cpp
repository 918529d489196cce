// file_reader_win32.cpp: file reading on Windows: ReadFile at an offset given in an
// OVERLAPPED record, straight into the caller's buffer; names are UTF-8, opened by
// their UTF-16 form, and the bytes come as stored (no text-mode translation).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "texture/file_reader.h"

struct FileReader {
  HANDLE handle;
  uint64_t size;
};

namespace {

// The UTF-16 name Windows keeps for a UTF-8 one, so that every name opens whatever the
// ANSI code page; empty for a name that is not UTF-8.
std::wstring wideName(const char* fileName) {
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fileName, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring name(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, fileName, -1, &name[0], length);
  name.pop_back();  // the terminator, which std::wstring keeps for itself
  return name;
}

// Backup semantics lets a folder open too, so that it can be told apart and
// refused by name rather than failing like a missing file. A name that is not
// UTF-8 is taken in the ANSI code page, as the C library would.
HANDLE openForReading(const char* fileName) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
  std::wstring name = wideName(fileName);
  if (name.empty()) return CreateFileA(fileName, GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
  return CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

// Why openForReading just failed, in the words the C library has for it.
const char* whyNotOpened() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    default:
      return "cannot open file";
  }
}

}  // namespace

bool fileOpensForReading(const char* fileName) {
  HANDLE handle = openForReading(fileName);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

const char* whyFileDoesNotOpen(const char* fileName) {
  HANDLE handle = openForReading(fileName);
  if (handle == INVALID_HANDLE_VALUE) return whyNotOpened();
  CloseHandle(handle);
  return nullptr;
}

FileReader* openFileReader(const char* fileName, const char** reason, bool* opened) {
  HANDLE handle = openForReading(fileName);
  *opened = handle != INVALID_HANDLE_VALUE;
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = whyNotOpened();
    return nullptr;
  }
  // Pipes and character devices are not disk files; a folder is a disk
  // file with the directory attribute.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    *reason = "not a regular file";
    return nullptr;
  }
  FileReader* file = static_cast<FileReader*>(std::malloc(sizeof(FileReader)));
  if (!file) {
    CloseHandle(handle);
    *reason = "out of memory";
    return nullptr;
  }
  file->handle = handle;
  file->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return file;
}

uint64_t fileReaderSize(const FileReader* file) { return file->size; }

bool readFileAt(FileReader* file, uint64_t offset, void* dst, uint64_t n) {
  unsigned char* to = static_cast<unsigned char*>(dst);
  while (n > 0) {
    // ReadFile takes at most a DWORD at a time.
    DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file->handle, to, want, &got, &at) || got == 0) return false;
    to += got;
    offset += got;
    n -= got;
  }
  return true;
}

void closeFileReader(FileReader* file) {
  if (!file) return;
  CloseHandle(file->handle);
  std::free(file);
}
