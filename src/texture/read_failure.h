// read_failure.h: how reading a picture ends when it fails, the same way wherever it
// fails: the reasons given in its one line, scratch memory that is refused rather
// than thrown for, and the one place where an allocation that throws on the reading
// path is caught.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

// The reasons a reading that fails part-way gives.
inline constexpr char kOutOfMemory[] = "out of memory";
inline constexpr char kCannotReadFile[] = "cannot read file";

// The one line a picture that fails gives: "tumble: <fileName>: <reason>" on stderr.
void printReadFailure(const char* fileName, const char* reason);

// Scratch asked for before any row, zeroed; null if it cannot be had, and then the
// picture is refused.
template <typename T>
std::unique_ptr<T[]> scratch(size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// Runs work(); true if it ran out of memory (std::bad_alloc, from new or a container
// anywhere beneath), which then ends there and goes no further.
template <typename Work>
bool ranOutOfMemory(Work&& work) {
  try {
    work();
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}
