// first_swap.cpp: an LD_PRELOAD shim that tells when a program's frame reached
// the X server. It wraps glXSwapBuffers; after swap number $TUMBLE_SWAPS
// (default 1) it waits for the server, writes "swap <CLOCK_MONOTONIC ns>
// <width>x<height>" to file descriptor $TUMBLE_STAMP_FD and ends the process.
// With $TUMBLE_TEXTURED set, only frames drawn with a texture bound count: the first
// frame that shows the pictures. It links only libc, so it adds no libraries to what
// it is preloaded into.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Display = struct _XDisplay;
using Drawable = unsigned long;
using SwapBuffers = void (*)(Display*, Drawable);
using Sync = int (*)(Display*, int);
using GetIntegerv = void (*)(unsigned, int*);
constexpr unsigned kTextureBinding2d = 0x8069;  // GL_TEXTURE_BINDING_2D
using GetGeometry = int (*)(Display*, Drawable, Drawable*, int*, int*, unsigned*, unsigned*, unsigned*,
                            unsigned*);

long envNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value ? std::strtol(value, nullptr, 10) : fallback;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(Display* display, Drawable drawable) {
  static auto realSwap = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  static long swapsLeft = envNumber("TUMBLE_SWAPS", 1);
  static bool texturedOnly = std::getenv("TUMBLE_TEXTURED") != nullptr;
  int texture = 0;
  if (texturedOnly)
    reinterpret_cast<GetIntegerv>(dlsym(RTLD_DEFAULT, "glGetIntegerv"))(kTextureBinding2d, &texture);
  realSwap(display, drawable);
  if (texturedOnly && texture == 0) return;
  if (--swapsLeft > 0) return;
  // A round trip: the server has taken the frame once XSync returns.
  reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"))(display, 0);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  Drawable root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  reinterpret_cast<GetGeometry>(dlsym(RTLD_DEFAULT, "XGetGeometry"))(display, drawable, &root, &x, &y, &width,
                                                                     &height, &border, &depth);
  int fd = static_cast<int>(envNumber("TUMBLE_STAMP_FD", 2));
  dprintf(fd, "swap %lld %ux%u\n", now.tv_sec * 1000000000LL + now.tv_nsec, width, height);
  _exit(0);
}
