/* Slow frames for the tests: loaded with LD_PRELOAD, it makes every glXSwapBuffers take
   TUMBLE_SLOW_SWAP_MS milliseconds longer (250 unless set), as a frame takes under
   emulation. The program's decisions must come out the same, only later. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapBuffers)(void* display, unsigned long drawable);

void glXSwapBuffers(void* display, unsigned long drawable) {
  static SwapBuffers swap;
  static long delayMs = -1;
  if (!swap) swap = (SwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (delayMs < 0) {
    const char* text = getenv("TUMBLE_SLOW_SWAP_MS");
    delayMs = text ? atol(text) : 250;
  }
  if (swap) swap(display, drawable);
  struct timespec pause = {delayMs / 1000, (delayMs % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}
