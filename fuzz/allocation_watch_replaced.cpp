// allocation_watch_replaced.cpp: the heap hooks for plain builds, glibc's and the
// Windows runtime's. The program defines malloc and friends itself; these count, then
// hand over to the C library's own. (The sanitizers bring their own allocator, which
// forbids this: see allocation_watch_sanitizer.cpp.)
#include <malloc.h>

#include "allocation_hooks.h"
#include "allocation_watch.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
// glibc's own allocator, under the names it keeps for programs that replace malloc.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}
#endif

namespace {

#ifdef _WIN32

// A static .exe may define malloc, and then the runtime DLL's own is found at run time,
// since its name is taken.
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

void* libraryMalloc(size_t size) { return runtime().malloc(size); }
void* libraryCalloc(size_t count, size_t size) { return runtime().calloc(count, size); }
void* libraryRealloc(void* block, size_t size) { return runtime().realloc(block, size); }
void libraryFree(void* block) { runtime().free(block); }
size_t blockSize(const void* block) { return _msize(const_cast<void*>(block)); }

#else

void* libraryMalloc(size_t size) { return __libc_malloc(size); }
void* libraryCalloc(size_t count, size_t size) { return __libc_calloc(count, size); }
void* libraryRealloc(void* block, size_t size) { return __libc_realloc(block, size); }
void libraryFree(void* block) { __libc_free(block); }
size_t blockSize(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }

#endif

// Live bytes are counted as the library's block sizes, at least what was asked for.
void noteAllocation(size_t requested, void* block) {
  if (block && allocationWatchOn()) countAllocation(requested, blockSize(block));
}

void noteFree(void* block) {
  if (block && allocationWatchOn()) countFree(blockSize(block));
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* block = libraryMalloc(size);
  noteAllocation(size, block);
  return block;
}
void* calloc(size_t count, size_t size) {
  void* block = libraryCalloc(count, size);
  noteAllocation(count * size, block);
  return block;
}
void* realloc(void* block, size_t size) {
  noteFree(block);
  void* moved = libraryRealloc(block, size);
  // On failure the old block is still held.
  noteAllocation(size, moved ? moved : size != 0 ? block : nullptr);
  return moved;
}
void free(void* block) {
  noteFree(block);
  libraryFree(block);
}
}

void installAllocationHooks() {}

size_t allocatedSize(const void* block) { return blockSize(block); }
