// window_rect: prints "frame x y width height client x y width height" for the visible
// top-level freeglut window, as Windows itself reports them, in the screen's own pixels
// whatever its DPI; exits 1 when there is none. With --dpi, prints "dpi N", the screen's.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK findGlutWindow(HWND window, LPARAM found) {
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  if (!IsWindowVisible(window) || lstrcmpA(className, "FREEGLUT") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  // A program that declares no DPI awareness is told sizes scaled to 96 dpi.
  SetProcessDPIAware();
  if (argc == 2 && lstrcmpA(argv[1], "--dpi") == 0) {
    HDC screen = GetDC(nullptr);
    std::printf("dpi %d\n", GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    return 0;
  }
  HWND window = nullptr;
  EnumWindows(findGlutWindow, reinterpret_cast<LPARAM>(&window));
  RECT frame, client;
  POINT origin = {0, 0};
  if (!window || !GetWindowRect(window, &frame) || !GetClientRect(window, &client) ||
      !ClientToScreen(window, &origin))
    return 1;
  std::printf("frame %ld %ld %ld %ld client %ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left,
              frame.bottom - frame.top, origin.x, origin.y, client.right, client.bottom);
  return 0;
}
