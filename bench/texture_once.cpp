// texture_once.cpp: builds the squares' texture once in a fresh process and
// prints the nanoseconds from just before the build to after glFinish.
// Usage: tumble_texture_once build|floor [SCREEN_SIDE], in a folder holding the
// samples (or any pair of those names, for build).
//   build: makeCompositeTexture("1024.bmp", "1024a.bmp", ...), as the program does
//          on a screen whose shorter side is SCREEN_SIDE (1280 unless given).
//   floor: what any build must do: read both files, one 4 MiB copy, and the
//          same upload of a 1024x1024 RGBA buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glx_window.h"
#include "texture/texture_loader.h"

namespace {

constexpr int kSide = 1024;
constexpr int kScreenSide = 1280;
constexpr size_t kRgbaBytes = size_t{kSide} * kSide * 4;

// Appends the whole file to buffer at used; false if it cannot.
bool readWhole(const char* path, unsigned char* buffer, size_t room, size_t* used) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) <= room - *used &&
            read(fd, buffer + *used, static_cast<size_t>(info.st_size)) == info.st_size;
  close(fd);
  if (ok) *used += static_cast<size_t>(info.st_size);
  return ok;
}

bool floorBuild() {
  size_t room = 2 * (kRgbaBytes / 4 * 3 + 4096);
  unsigned char* files = static_cast<unsigned char*>(std::malloc(room));
  unsigned char* staging = static_cast<unsigned char*>(std::malloc(kRgbaBytes));
  size_t used = 0;
  if (!files || !staging || !readWhole("1024.bmp", files, room, &used) ||
      !readWhole("1024a.bmp", files, room, &used) || used < kRgbaBytes) {
    return false;
  }
  std::memcpy(staging, files, kRgbaBytes);
  uploadRgbaTexture(staging, kSide);
  std::free(staging);
  std::free(files);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool floor = argc >= 2 && std::strcmp(argv[1], "floor") == 0;
  if (argc < 2 || argc > 3 || (!floor && std::strcmp(argv[1], "build") != 0)) {
    std::fprintf(stderr, "usage: tumble_texture_once build|floor [SCREEN_SIDE]\n");
    return 2;
  }
  int screenSide = argc == 3 ? std::atoi(argv[2]) : kScreenSide;
  GlxWindow window;
  if (!openGlxWindow(64, 64, false, &window)) return 1;
  long long start = monotonicNanoseconds();
  bool ok = floor ? floorBuild() : makeCompositeTexture("1024.bmp", "1024a.bmp", screenSide) != 0;
  glFinish();
  long long end = monotonicNanoseconds();
  if (!ok) {
    std::fprintf(stderr, "tumble_texture_once: no texture made\n");
    return 1;
  }
  std::printf("%lld\n", end - start);
  return 0;
}
