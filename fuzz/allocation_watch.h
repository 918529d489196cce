// allocation_watch.h: measures the heap a stretch of code asks for, so the decoder
// can be held to a memory budget. The count is allocation_watch.cpp; the heap is seen
// through the sanitizers' hooks, or by replacing glibc's or the Windows runtime's malloc.
#pragma once

#include <cstddef>

struct AllocationPeak {
  size_t largestBlock = 0;  // the biggest single request
  size_t mostLive = 0;      // the most bytes held at once, counted from the start
};

// Counts every malloc-family request (and free) from now until stopAllocationWatch.
// One thread only; watches do not nest.
void startAllocationWatch();
AllocationPeak stopAllocationWatch();

// The size of a live heap block: exactly what was asked for under the
// sanitizers, at least that with glibc and the Windows runtime.
size_t allocatedSize(const void* block);
