// allocation_watch_libc.cpp: the watch for plain builds. glibc lets a program
// replace malloc and friends; these count, then hand over to glibc's own.
// (The sanitizers bring their own allocator, which forbids this: see the other file.)
#include "allocation_watch.h"

#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

bool watching = false;
size_t live = 0;
AllocationPeak peak;

// Live bytes are counted as usable sizes, so a free takes back what its malloc added.
void noteAllocation(size_t requested, void* block) {
  if (!watching || !block) return;
  live += malloc_usable_size(block);
  if (live > peak.mostLive) peak.mostLive = live;
  if (requested > peak.largestBlock) peak.largestBlock = requested;
}

void noteFree(void* block) {
  if (!watching || !block) return;
  size_t size = malloc_usable_size(block);
  live = size < live ? live - size : 0;
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  noteAllocation(size, block);
  return block;
}
void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  noteAllocation(count * size, block);
  return block;
}
void* realloc(void* block, size_t size) {
  noteFree(block);
  void* moved = __libc_realloc(block, size);
  // On failure the old block is still held.
  noteAllocation(size, moved ? moved : size != 0 ? block : nullptr);
  return moved;
}
void free(void* block) {
  noteFree(block);
  __libc_free(block);
}
}

void startAllocationWatch() {
  live = 0;
  peak = AllocationPeak();
  watching = true;
}

AllocationPeak stopAllocationWatch() {
  watching = false;
  return peak;
}

size_t allocatedSize(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }
