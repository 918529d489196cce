// file_reader.h: the platform's file reading for the bitmap loader, behind one
// small interface (file_reader_posix.cpp, file_reader_win32.cpp).
#pragma once

#include <cstdint>

// An open regular file, read at chosen offsets.
struct FileReader;

// Whether fileName (an 8-bit string) can be opened for reading at all: the
// existence test, which says nothing to anyone. Never waits, even on a FIFO.
bool fileOpensForReading(const char* fileName);

// Why fileName does not open for reading, in the system's words ("No such file or
// directory", "Permission denied"), for a name the user gave; null if it opens.
const char* whyFileDoesNotOpen(const char* fileName);

// Opens fileName for reading. Only a regular file is taken: a FIFO, a device
// or a folder is refused without being waited on. Returns null on failure and
// sets *reason to a short static description: where the file does not open at
// all, the system's words for why, as whyFileDoesNotOpen has them. *opened says
// whether it opened at all.
FileReader* openFileReader(const char* fileName, const char** reason, bool* opened);

// The file's size in bytes when it was opened.
uint64_t fileReaderSize(const FileReader* file);

// Copies n bytes starting at offset into dst; false if they could not all be
// read (an error, or the file cut short since it was opened). The file is
// never mapped, so a file that changes while it is read cannot fault.
bool readFileAt(FileReader* file, uint64_t offset, void* dst, uint64_t n);

// Closes the file and frees the record. Accepts null.
void closeFileReader(FileReader* file);
