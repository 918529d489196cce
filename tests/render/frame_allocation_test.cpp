// Drawing a frame makes no heap allocation of the program's own: every malloc-family
// call and operator new is counted across a hundred frames after start-up, by who
// called it. The driver's own bookkeeping per flush is reported but not held to 0.
#include "render/gl_harness.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <dlfcn.h>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<long> ownAllocations{0};
std::atomic<long> otherAllocations{0};

// This binary holds the program's code (its libraries are linked in statically);
// a call from anywhere else is the toolkit's or the driver's.
bool calledFromThisBinary(const void* caller) {
  static const void* ownBase = [] {
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&calledFromThisBinary), &info);
    return info.dli_fbase;
  }();
  Dl_info info{};
  return dladdr(caller, &info) && info.dli_fbase == ownBase;
}

void count(const void* caller) { ++(calledFromThisBinary(caller) ? ownAllocations : otherAllocations); }

#define CALLER __builtin_extract_return_addr(__builtin_return_address(0))

}  // namespace

// glibc lets a program replace these; the driver and the toolkit come through them too.
extern "C" {
void* malloc(size_t size) {
  count(CALLER);
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  count(CALLER);
  return __libc_calloc(n, size);
}
void* realloc(void* block, size_t size) {
  count(CALLER);
  return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) {
  count(CALLER);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  count(CALLER);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
  count(CALLER);
  *block = __libc_memalign(alignment, size);
  return *block ? 0 : 12;  // ENOMEM
}
}

void* operator new(size_t size) {
  count(CALLER);
  if (void* block = __libc_malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  count(CALLER);
  if (void* block = __libc_malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, size_t) noexcept { __libc_free(block); }

namespace {

TEST(FrameAllocation, AHundredFramesAllocateNothingOfTheirOwn) {
  resizeWindow(640, 480);
  for (int warmUp = 0; warmUp < 20; ++warmUp) testApp().tick();
  glFinish();
  long own = ownAllocations, other = otherAllocations;
  for (int frame = 0; frame < 100; ++frame) testApp().tick();
  glFinish();
  EXPECT_EQ(ownAllocations - own, 0);
  std::printf("toolkit and driver: %ld allocations in 100 frames\n", otherAllocations - other);
}

// The counting itself works: an allocation made here is seen as the program's.
TEST(FrameAllocation, CountsAnAllocationOfOurOwn) {
  long own = ownAllocations;
  // Kept in volatile pointers: a pair the compiler can see the end of is one it may
  // leave out, and clang does.
  void* volatile block = malloc(16);
  int* volatile value = new int(1);
  EXPECT_EQ(ownAllocations - own, 2);
  free(block);
  delete value;
}

}  // namespace
