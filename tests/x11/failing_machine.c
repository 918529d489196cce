/* failing_machine.c: preloaded into the program to make the machine fail its start or
 * its reading thread. TUMBLE_FAIL_ALLOCATION=N: the Nth malloc, calloc or realloc made
 * on a thread std::thread started (counted from 1) returns null, as on a machine out of
 * memory. Once it has refused one, it creates the file TUMBLE_FAILED_FILE, so that a
 * test knows the count reached it. TUMBLE_FAIL_SIZE=N: every allocation of exactly N
 * bytes, on any thread, returns null: given a size only the program asks for (the copy
 * of a name that long), the start is refused. Every other allocation, the GL's
 * included, succeeds. TUMBLE_NO_STD_THREADS set: no std::thread can start
 * (pthread_create says EAGAIN, as where a process has reached its limit); the GL's own
 * threads start as ever. TUMBLE_GL_REFUSES_TEXTURES set: the GL has no memory for a
 * texture's storage (a glTexImage2D of GL_TEXTURE_2D makes nothing, and the next
 * glGetError says GL_OUT_OF_MEMORY); what the proxy texture answers is the GL's own.
 * Not for sanitized programs, whose runtime owns malloc and starts every thread itself. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

static __thread int onReadingThread __attribute__((tls_model("initial-exec")));
static long counted;

static int refused(size_t size) {
  const char* failSize = getenv("TUMBLE_FAIL_SIZE");
  if (failSize && strtoull(failSize, NULL, 10) == size) return 1;
  if (!onReadingThread) return 0;
  const char* setting = getenv("TUMBLE_FAIL_ALLOCATION");
  long failAt = setting ? atol(setting) : 0;
  if (__atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST) != failAt) return 0;
  const char* marker = getenv("TUMBLE_FAILED_FILE");
  if (marker) close(open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  return 1;
}

void* malloc(size_t size) { return refused(size) ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return refused(count * size) ? NULL : __libc_calloc(count, size); }
void* realloc(void* block, size_t size) { return refused(size) ? NULL : __libc_realloc(block, size); }
void free(void* block) { __libc_free(block); }

struct Start {
  void* (*start)(void*);
  void* argument;
};

static void* marked(void* start) {
  struct Start begin = *(struct Start*)start;
  __libc_free(start);
  onReadingThread = 1;
  return begin.start(begin.argument);
}

/* std::thread starts its threads through a routine of libstdc++'s own. */
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  static int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  if (!real)
    real = (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(RTLD_NEXT,
                                                                                      "pthread_create");
  Dl_info where;
  if (!dladdr((void*)start, &where) || !where.dli_fname || !strstr(where.dli_fname, "libstdc++"))
    return real(thread, attributes, start, argument);
  const char* noThreads = getenv("TUMBLE_NO_STD_THREADS");
  if (noThreads && *noThreads) return EAGAIN;
  struct Start* begin = __libc_malloc(sizeof *begin);
  if (!begin) return real(thread, attributes, start, argument);
  begin->start = start;
  begin->argument = argument;
  int result = real(thread, attributes, marked, begin);
  if (result != 0) __libc_free(begin);
  return result;
}

enum { kTexture2d = 0x0DE1, kOutOfMemory = 0x0505 };
static int textureRefused;

void glTexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                  unsigned format, unsigned type, const void* pixels) {
  static void (*real)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
  const char* refuse = getenv("TUMBLE_GL_REFUSES_TEXTURES");
  if (refuse && *refuse && target == kTexture2d) {
    textureRefused = 1;
    return;
  }
  if (!real)
    real = (void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*))dlsym(
        RTLD_NEXT, "glTexImage2D");
  real(target, level, internalFormat, width, height, border, format, type, pixels);
}

unsigned glGetError(void) {
  static unsigned (*real)(void);
  if (textureRefused) {
    textureRefused = 0;
    return kOutOfMemory;
  }
  if (!real) real = (unsigned (*)(void))dlsym(RTLD_NEXT, "glGetError");
  return real();
}
