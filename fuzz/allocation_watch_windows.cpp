// allocation_watch_windows.cpp: the watch for Windows builds. A static .exe may define
// malloc and friends itself; these count, then hand over to the C runtime DLL's own,
// found at run time because their names are now taken.
#include "allocation_watch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <malloc.h>

namespace {

struct RuntimeHeap {
  void* (*malloc)(size_t);
  void* (*calloc)(size_t, size_t);
  void* (*realloc)(void*, size_t);
  void (*free)(void*);
};

// GetProcAddress's result, cast through void (*)(), the type that stands for any function.
template <typename Function>
Function runtimeFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// _msize is imported, so its address lies in the runtime DLL the program uses.
// Resolved on the first call, which comes during the runtime's own start-up, before
// any thread: no function-local static, whose guard may itself allocate.
RuntimeHeap heap;

const RuntimeHeap& runtime() {
  if (!heap.free) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&_msize), &module);
    heap.malloc = runtimeFunction<void* (*)(size_t)>(module, "malloc");
    heap.calloc = runtimeFunction<void* (*)(size_t, size_t)>(module, "calloc");
    heap.realloc = runtimeFunction<void* (*)(void*, size_t)>(module, "realloc");
    heap.free = runtimeFunction<void (*)(void*)>(module, "free");
  }
  return heap;
}

bool watching = false;
size_t live = 0;
AllocationPeak peak;

// Live bytes are counted as the runtime's block sizes, so a free takes back what its malloc added.
void noteAllocation(size_t requested, void* block) {
  if (!watching || !block) return;
  live += _msize(block);
  if (live > peak.mostLive) peak.mostLive = live;
  if (requested > peak.largestBlock) peak.largestBlock = requested;
}

void noteFree(void* block) {
  if (!watching || !block) return;
  size_t size = _msize(block);
  live = size < live ? live - size : 0;
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* block = runtime().malloc(size);
  noteAllocation(size, block);
  return block;
}
void* calloc(size_t count, size_t size) {
  void* block = runtime().calloc(count, size);
  noteAllocation(count * size, block);
  return block;
}
void* realloc(void* block, size_t size) {
  noteFree(block);
  void* moved = runtime().realloc(block, size);
  // On failure the old block is still held.
  noteAllocation(size, moved ? moved : size != 0 ? block : nullptr);
  return moved;
}
void free(void* block) {
  noteFree(block);
  runtime().free(block);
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

size_t allocatedSize(const void* block) { return _msize(const_cast<void*>(block)); }
