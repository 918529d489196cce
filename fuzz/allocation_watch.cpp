// allocation_watch.cpp: the count behind the allocation watch, the same in every
// build; the heap is seen through the hooks of allocation_hooks.h.
#include "allocation_watch.h"

#include "allocation_hooks.h"

namespace {

// Plain globals, set before any constructor runs: the hooks may be called while
// the runtime is still starting.
bool watching = false;
size_t live = 0;
AllocationPeak peak;

}  // namespace

void startAllocationWatch() {
  installAllocationHooks();
  live = 0;
  peak = AllocationPeak();
  watching = true;
}

AllocationPeak stopAllocationWatch() {
  watching = false;
  return peak;
}

bool allocationWatchOn() { return watching; }

void countAllocation(size_t requested, size_t blockSize) {
  if (!watching) return;
  live += blockSize;
  if (live > peak.mostLive) peak.mostLive = live;
  if (requested > peak.largestBlock) peak.largestBlock = requested;
}

void countFree(size_t blockSize) {
  if (!watching) return;
  // A block from before the watch began may be freed inside it.
  live = blockSize < live ? live - blockSize : 0;
}
