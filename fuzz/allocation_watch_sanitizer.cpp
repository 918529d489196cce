// allocation_watch_sanitizer.cpp: the heap hooks for builds under AddressSanitizer
// (and libFuzzer), whose allocator offers hooks on every malloc and free.
#include <sanitizer/allocator_interface.h>

#include "allocation_hooks.h"
#include "allocation_watch.h"

namespace {

bool hooksInstalled = false;

void onMalloc(const volatile void*, size_t size) { countAllocation(size, size); }

void onFree(const volatile void* block) {
  if (allocationWatchOn()) countFree(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
}

}  // namespace

void installAllocationHooks() {
  if (hooksInstalled) return;
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  hooksInstalled = true;
}

size_t allocatedSize(const void* block) { return __sanitizer_get_allocated_size(block); }
