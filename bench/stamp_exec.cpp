// stamp_exec.cpp: writes "exec <CLOCK_MONOTONIC ns>" to file descriptor
// $TUMBLE_STAMP_FD, then becomes PROGRAM: the start of a start-up timing.
// Usage: tumble_stamp_exec PROGRAM [ARGS...]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tumble_stamp_exec PROGRAM [ARGS...]\n");
    return 2;
  }
  const char* fdText = std::getenv("TUMBLE_STAMP_FD");
  int fd = fdText ? std::atoi(fdText) : 2;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  dprintf(fd, "exec %lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
  execv(argv[1], argv + 1);
  std::perror("tumble_stamp_exec");
  return 127;
}
