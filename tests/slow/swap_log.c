/* Which frames the program shows: loaded with LD_PRELOAD, it writes the size of the
   drawable at every glXSwapBuffers, one "WxH" line each, to the file named by
   TUMBLE_SWAP_LOG. Where TUMBLE_SWAP_TIMES names a file, the CLOCK_MONOTONIC
   millisecond each swap returned goes there, one a line. Where TUMBLE_FIRST_SWAP_CORNERS
   names one, what the server shows in the window's four 16x16 corner patches right after
   the first swap goes there: "grey", "black" or "mixed" each, top-left, top-right,
   bottom-left, bottom-right, or "unshown" for one the server does not show (off the
   screen: X refuses to read such a patch of a window). Where TUMBLE_LOADED_AT names one, the CLOCK_MONOTONIC
   millisecond the library was loaded goes there: before the program's own static
   initialisers run, which start its clock, and after exec and the loading of every
   library, which a busy machine may take a long while over. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapBuffers)(Display* display, Drawable drawable);
typedef Status (*GetGeometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                              unsigned*);
typedef XImage* (*GetImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
typedef int (*Sync)(Display*, Bool);
typedef XErrorHandler (*SetErrorHandler)(XErrorHandler);

enum { patch = 16 };

static FILE* openNamed(const char* variable) {
  const char* name = getenv(variable);
  return name ? fopen(name, "w") : NULL;
}

static int refused;

static int noteRefusal(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  refused = 1;
  return 0;
}

/* The patch's pixels all mid-grey (the clear colour), all black, or neither. The read's
   error, if any, is the library's own: the program's handler would end the program. */
static const char* patchColour(Display* display, Drawable drawable, int x, int y) {
  GetImage getImage = (GetImage)dlsym(RTLD_DEFAULT, "XGetImage");
  SetErrorHandler setErrorHandler = (SetErrorHandler)dlsym(RTLD_DEFAULT, "XSetErrorHandler");
  Sync sync = (Sync)dlsym(RTLD_DEFAULT, "XSync");
  if (!getImage || !setErrorHandler || !sync) return "unread";
  sync(display, False);
  refused = 0;
  XErrorHandler previous = setErrorHandler(noteRefusal);
  XImage* image = getImage(display, drawable, x, y, patch, patch, AllPlanes, ZPixmap);
  sync(display, False);
  setErrorHandler(previous);
  if (refused) return "unshown";
  if (!image) return "unread";
  int grey = 0, black = 0;
  for (int row = 0; row < patch; ++row)
    for (int column = 0; column < patch; ++column) {
      unsigned long pixel = XGetPixel(image, column, row);
      int red = (int)((pixel >> 16) & 0xff), green = (int)((pixel >> 8) & 0xff), blue = (int)(pixel & 0xff);
      if (red >= 126 && red <= 130 && green >= 126 && green <= 130 && blue >= 126 && blue <= 130) ++grey;
      if (red == 0 && green == 0 && blue == 0) ++black;
    }
  XDestroyImage(image);
  return grey == patch * patch ? "grey" : black == patch * patch ? "black" : "mixed";
}

static long long monotonicMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

__attribute__((constructor)) static void noteLoaded(void) {
  FILE* loaded = openNamed("TUMBLE_LOADED_AT");
  if (!loaded) return;
  fprintf(loaded, "%lld\n", monotonicMs());
  fclose(loaded);
}

void glXSwapBuffers(Display* display, Drawable drawable) {
  static SwapBuffers swap;
  static GetGeometry getGeometry;
  static FILE *log, *times, *corners;
  static int swapped;
  if (!swap) {
    swap = (SwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
    getGeometry = (GetGeometry)dlsym(RTLD_DEFAULT, "XGetGeometry");
    log = openNamed("TUMBLE_SWAP_LOG");
    times = openNamed("TUMBLE_SWAP_TIMES");
    corners = openNamed("TUMBLE_FIRST_SWAP_CORNERS");
  }
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  int sized = getGeometry && getGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth);
  if (log && sized) {
    fprintf(log, "%ux%u\n", width, height);
    fflush(log);
  }
  if (swap) swap(display, drawable);
  if (times) {
    fprintf(times, "%lld\n", monotonicMs());
    fflush(times);
  }
  if (corners && !swapped++ && sized && width >= patch && height >= patch) {
    Sync sync = (Sync)dlsym(RTLD_DEFAULT, "XSync");
    if (sync) sync(display, False);
    int right = (int)width - patch, bottom = (int)height - patch;
    fprintf(corners, "%ux%u %s %s %s %s\n", width, height, patchColour(display, drawable, 0, 0),
            patchColour(display, drawable, right, 0), patchColour(display, drawable, 0, bottom),
            patchColour(display, drawable, right, bottom));
    fclose(corners);
    corners = NULL;
  }
}
