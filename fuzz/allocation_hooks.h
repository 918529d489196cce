// allocation_hooks.h: what each build's heap hooks and the shared count say to each
// other (allocation_watch.cpp counts; allocation_watch_sanitizer.cpp or
// allocation_watch_replaced.cpp sees the heap).
#pragma once

#include <cstddef>

// Called by startAllocationWatch before each watch: sets up the hooks where they
// need setting up.
void installAllocationHooks();

// Whether a watch is on; the hooks need not measure a block when it is not.
bool allocationWatchOn();
// A block of blockSize bytes came (asked for as requested bytes), or went. Sizes
// are the allocator's own, so a free takes back what its allocation added.
void countAllocation(size_t requested, size_t blockSize);
void countFree(size_t blockSize);
