// The command line, read before the toolkit opens any display.
#include "app/command_line.h"

#include "app/program_info.h"

#include <cctype>
#include <cstring>

namespace {

// X11's largest window side and offset.
constexpr long geometryLimit = 32767;

bool is(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

// Reads digits at *text into *value, at most geometryLimit; false if there are none.
bool readNumber(const char** text, int* value) {
  if (!std::isdigit(static_cast<unsigned char>(**text))) return false;
  long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(**text)); ++*text) {
    number = number * 10 + (**text - '0');
    if (number > geometryLimit) return false;
  }
  *value = static_cast<int>(number);
  return true;
}

// Reads a signed offset; *fromEnd is set for a minus, as in -0.
bool readOffset(const char** text, int* value, bool* fromEnd) {
  if (**text != '+' && **text != '-') return false;
  *fromEnd = **text == '-';
  ++*text;
  return readNumber(text, value);
}

}  // namespace

CommandLine readCommandLine(int* argc, char** argv) {
  CommandLine line;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const char* argument = argv[i];
    if (line.action == ProgramAction::run) {
      if (is(argument, "-h") || is(argument, "--help")) line.action = ProgramAction::showHelp;
      if (is(argument, "--version")) line.action = ProgramAction::showVersion;
    }
    if (is(argument, "-iconic")) {
      line.iconic = true;
      continue;
    }
    // Without a value it stays for the toolkit, which says what is missing.
    if (is(argument, "-geometry") && i + 1 < *argc) {
      GeometryOption geometry;
      if (parseGeometry(argv[i + 1], &geometry)) {
        line.geometry = geometry;
        line.unreadGeometry = nullptr;
      } else {
        line.unreadGeometry = argv[i + 1];
      }
      ++i;
      continue;
    }
    argv[kept++] = argv[i];
  }
  *argc = kept;
  argv[kept] = nullptr;
  return line;
}

bool parseGeometry(const char* text, GeometryOption* geometry) {
  GeometryOption read;
  if (*text == '=') ++text;
  if (std::isdigit(static_cast<unsigned char>(*text))) {
    if (!readNumber(&text, &read.width) || (*text != 'x' && *text != 'X')) return false;
    ++text;
    if (!readNumber(&text, &read.height) || read.width == 0 || read.height == 0) return false;
    read.hasSize = true;
  }
  if (*text == '+' || *text == '-') {
    if (!readOffset(&text, &read.x, &read.xFromRight) || !readOffset(&text, &read.y, &read.yFromBottom))
      return false;
    read.hasPosition = true;
  }
  if (*text != '\0' || (!read.hasSize && !read.hasPosition)) return false;
  *geometry = read;
  return true;
}

WindowPlace windowPlace(const GeometryOption& geometry, const WindowPlace& standard, int screenWidth,
                        int screenHeight) {
  WindowPlace place = standard;
  if (geometry.hasSize) {
    place.width = geometry.width;
    place.height = geometry.height;
  }
  if (geometry.hasPosition) {
    place.x = geometry.xFromRight ? screenWidth - place.width - geometry.x : geometry.x;
    place.y = geometry.yFromBottom ? screenHeight - place.height - geometry.y : geometry.y;
  }
  return place;
}

void printUsage(FILE* out) {
  std::fprintf(
      out,
      "Usage: tumble [toolkit options]\n"
      "Three translucent textured squares turning about the (1, 1, 1) diagonal.\n"
      "It starts full screen.\n"
      "\n"
      "Keys:\n"
      "  F11  toggle between full screen and a window\n"
      "  Esc  quit\n"
      "\n"
      "The picture comes from two files in the working directory: 1024.bmp gives the\n"
      "colour and the red channel of 1024a.bmp the opacity. Without them the squares\n"
      "are plain white. The sample pictures are installed %s;\n"
      "start tumble there to see them.\n"
      "\n"
      "Toolkit options:\n"
      "  -display DISPLAY   the X display to open (on X11)\n"
      "  -geometry WxH+X+Y  the window F11 gives: its size, and its frame's position\n"
      "                     (-X, -Y: from the right, bottom); %dx%d+%d+%d if not given\n"
      "  -iconic            start as an icon\n"
      "\n"
      "  -h, --help         print this text and exit\n"
      "  --version          print the version and exit\n"
      "Any other argument is ignored.\n",
      TUMBLE_SAMPLES_PLACE, initialWindowWidth, initialWindowHeight, initialWindowX, initialWindowY);
}

void printVersion(FILE* out) { std::fputs("tumble " TUMBLE_VERSION "\n", out); }
