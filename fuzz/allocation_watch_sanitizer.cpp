// allocation_watch_sanitizer.cpp: the watch for builds under AddressSanitizer
// (and libFuzzer), whose allocator offers hooks on every malloc and free.
#include "allocation_watch.h"

#include <sanitizer/allocator_interface.h>

namespace {

bool watching = false;
bool hooksInstalled = false;
size_t live = 0;
AllocationPeak peak;

void onMalloc(const volatile void*, size_t size) {
  if (!watching) return;
  live += size;
  if (live > peak.mostLive) peak.mostLive = live;
  if (size > peak.largestBlock) peak.largestBlock = size;
}

void onFree(const volatile void* block) {
  if (!watching) return;
  size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(block));
  // A block from before the watch began may be freed inside it.
  live = size < live ? live - size : 0;
}

}  // namespace

void startAllocationWatch() {
  if (!hooksInstalled) {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    hooksInstalled = true;
  }
  live = 0;
  peak = AllocationPeak();
  watching = true;
}

AllocationPeak stopAllocationWatch() {
  watching = false;
  return peak;
}

size_t allocatedSize(const void* block) { return __sanitizer_get_allocated_size(block); }
