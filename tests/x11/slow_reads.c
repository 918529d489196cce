/* slow_reads.c: preloaded into the program to make its file system slow or failing:
 * every pread of a regular file first waits TUMBLE_READ_DELAY_MS, and one that reaches
 * past byte TUMBLE_READ_FAIL_FROM fails with EIO, as a bad disk would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static long long setting(const char* name, long long otherwise) {
  const char* value = getenv(name);
  return value && *value ? atoll(value) : otherwise;
}

/* Whether the read may go on: false, errno set, where it must fail. */
static int slowly(int fd, size_t n, long long offset) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return 1;
  long long delay = setting("TUMBLE_READ_DELAY_MS", 0);
  struct timespec wait = {delay / 1000, (delay % 1000) * 1000000};
  if (delay > 0) nanosleep(&wait, NULL);
  if ((long long)offset + (long long)n > setting("TUMBLE_READ_FAIL_FROM", -1) &&
      setting("TUMBLE_READ_FAIL_FROM", -1) >= 0) {
    errno = EIO;
    return 0;
  }
  return 1;
}

ssize_t pread(int fd, void* buffer, size_t n, off_t offset) {
  static ssize_t (*real)(int, void*, size_t, off_t);
  if (!real) real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
  return slowly(fd, n, offset) ? real(fd, buffer, n, offset) : -1;
}

/* The large-file pread: its offset is 64 bits wide also where off_t is not (32-bit x86). */
ssize_t pread64(int fd, void* buffer, size_t n, off64_t offset) {
  static ssize_t (*real)(int, void*, size_t, off64_t);
  if (!real) real = (ssize_t(*)(int, void*, size_t, off64_t))dlsym(RTLD_NEXT, "pread64");
  return slowly(fd, n, offset) ? real(fd, buffer, n, offset) : -1;
}
