// The page test's memory that runs out: while Module.refusedBytes is set, an allocation
// of that many bytes or more that throws when it cannot be had is refused, as a heap that
// can grow no further refuses it. Smaller ones, and those asked for without throwing
// (which the program already meets with a refusal of its own), are had as ever.
#include <cstddef>
#include <cstdlib>
#include <new>

#include <emscripten.h>

namespace {
EM_JS(double, refusedBytes, (), { return Module.refusedBytes || 0; });

void* had(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }
}  // namespace

void* operator new(std::size_t bytes) {
  double refused = refusedBytes();
  void* memory = refused > 0 && static_cast<double>(bytes) >= refused ? nullptr : had(bytes);
  if (!memory) throw std::bad_alloc();
  return memory;
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return had(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return had(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
