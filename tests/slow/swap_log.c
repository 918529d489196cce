/* Which frames the program shows: loaded with LD_PRELOAD, it writes the size of the
   drawable at every glXSwapBuffers, one "WxH" line each, to the file named by
   TUMBLE_SWAP_LOG. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef void (*SwapBuffers)(void* display, unsigned long drawable);
typedef int (*GetGeometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                           unsigned*);

void glXSwapBuffers(void* display, unsigned long drawable) {
  static SwapBuffers swap;
  static GetGeometry getGeometry;
  static FILE* log;
  if (!swap) {
    swap = (SwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
    getGeometry = (GetGeometry)dlsym(RTLD_DEFAULT, "XGetGeometry");
    const char* name = getenv("TUMBLE_SWAP_LOG");
    log = name ? fopen(name, "w") : NULL;
  }
  unsigned long root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (log && getGeometry && getGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth)) {
    fprintf(log, "%ux%u\n", width, height);
    fflush(log);
  }
  if (swap) swap(display, drawable);
}
