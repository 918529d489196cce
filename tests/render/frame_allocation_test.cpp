// Drawing a frame makes no heap allocation of the program's own: every malloc-family
// call and operator new is counted across a hundred frames after start-up, by who
// called it. The driver's own bookkeeping per flush is reported but not held to 0.
// The same counting refuses the texture loader's own allocations on the GL's thread
// one at a time, as a machine out of memory would.
#include "render/gl_harness.h"
#include "texture/texture_loader.h"

#include "bmp_writer.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <dlfcn.h>
#include <new>
#include <string>
#include <vector>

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

// While armed on a thread, the allocations of the program's own made there are
// numbered from 1, and the one numbered refuseAt is refused.
struct Refusal {
  bool armed = false;
  long count = 0;
  long refuseAt = 0;  // 0: none is
  bool refused = false;
};
thread_local Refusal refusal;

// Counts an allocation by who asked for it; true if it is to be refused.
bool countRefused(const void* caller) {
  bool own = calledFromThisBinary(caller);
  ++(own ? ownAllocations : otherAllocations);
  if (!own || !refusal.armed || ++refusal.count != refusal.refuseAt) return false;
  refusal.refused = true;
  return true;
}

#define CALLER __builtin_extract_return_addr(__builtin_return_address(0))

}  // namespace

// glibc lets a program replace these; the driver and the toolkit come through them too.
extern "C" {
void* malloc(size_t size) {
  if (countRefused(CALLER)) return nullptr;
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  if (countRefused(CALLER)) return nullptr;
  return __libc_calloc(n, size);
}
void* realloc(void* block, size_t size) {
  if (countRefused(CALLER)) return nullptr;
  return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) {
  if (countRefused(CALLER)) return nullptr;
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  if (countRefused(CALLER)) return nullptr;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
  if (countRefused(CALLER)) return 12;  // ENOMEM
  *block = __libc_memalign(alignment, size);
  return *block ? 0 : 12;  // ENOMEM
}
}

void* operator new(size_t size) {
  if (countRefused(CALLER)) throw std::bad_alloc();
  if (void* block = __libc_malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (countRefused(CALLER)) throw std::bad_alloc();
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

struct Loaded {
  bool ended = false;  // poll said the build had ended
  bool again = false;  // and said so again at the next poll
  GLuint texture = 0;
  std::string printed;  // on stderr
};

// The pair loaded with the own allocation numbered refuseAt (0: none) of start and poll
// refused, polling as the program does until the build ends.
Loaded loadRefusing(const std::string& color, const std::string& alpha, long refuseAt) {
  Loaded loaded;
  TextureLoader loader;
  testing::internal::CaptureStderr();
  refusal = Refusal{true, 0, refuseAt, false};
  loader.start(color.c_str(), alpha.c_str(), TextureLimits{4096, false});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!loaded.ended && std::chrono::steady_clock::now() < deadline)
    loaded.ended = loader.poll(loaded.texture, 10);
  GLuint next = 0;
  loaded.again = loader.poll(next, 0);
  refusal.armed = false;
  std::fflush(stderr);
  loaded.printed = testing::internal::GetCapturedStderr();
  return loaded;
}

// Each allocation the loader makes of its own on the GL's thread, in start and poll,
// refused in turn: the build ends with no texture and the one line a failing build
// gives, naming the colour picture, and poll hands that over once, as for any build.
TEST(LoaderAllocation, EachRefusedAllocationEndsTheBuildInOneLine) {
  testApp();  // the GL context
  std::vector<unsigned char> pixels(16 * 12 * 3, 200);
  std::string color = testing::TempDir() + "tumble_refused_color.bmp";
  std::string alpha = testing::TempDir() + "tumble_refused_alpha.bmp";
  ASSERT_TRUE(writeBmp24(color.c_str(), RgbImage{16, 12, pixels.data()}));
  ASSERT_TRUE(writeBmp24(alpha.c_str(), RgbImage{16, 12, pixels.data()}));

  Loaded clean = loadRefusing(color, alpha, 0);
  long allocations = refusal.count;
  ASSERT_TRUE(clean.ended);
  EXPECT_NE(clean.texture, 0u);
  EXPECT_EQ(clean.printed, "");
  glDeleteTextures(1, &clean.texture);
  ASSERT_GT(allocations, 0);
  std::printf("%ld allocations of the loader's own on the GL's thread, each refused in turn\n", allocations);

  for (long n = 1; n <= allocations; n++) {
    Loaded got = loadRefusing(color, alpha, n);
    ASSERT_TRUE(refusal.refused) << "allocation " << n << " never came";
    ASSERT_TRUE(got.ended) << "allocation " << n << ": the build never ended";
    EXPECT_FALSE(got.again) << "allocation " << n << ": its end handed over twice";
    EXPECT_EQ(got.texture, 0u) << "allocation " << n;
    bool said = got.printed == "tumble: " + color + ": out of memory\n" ||
                got.printed == "tumble: " + color + ": cannot start a thread to read it\n";
    EXPECT_TRUE(said) << "allocation " << n << ":\n" << got.printed;
  }
  std::remove(color.c_str());
  std::remove(alpha.c_str());
}

}  // namespace
