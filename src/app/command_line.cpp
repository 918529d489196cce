// The command line, read before the toolkit opens any display.
#include "app/command_line.h"

#include "app/program_info.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

bool is(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

// Reads digits at *text into *value; false if there are none. A number beyond
// geometryLimit is read as geometryLimit + 1, however many digits it has.
bool readNumber(const char** text, int* value) {
  // isdigit accepts only unsigned char values and EOF, so the cast keeps a byte above 127,
  // negative where char is signed, out of it.
  if (!std::isdigit(static_cast<unsigned char>(**text))) return false;
  long number = 0;
  // Capping at each digit keeps the sum small: 99999 becomes 32768 at its fifth digit, and a sixth
  // makes at most 327689 before the cap applies again. The loop still consumes every digit, so
  // *text ends on whatever follows the number.
  for (; std::isdigit(static_cast<unsigned char>(**text)); ++*text)
    number = std::min(number * 10 + (**text - '0'), geometryLimit + 1L);
  *value = static_cast<int>(number);
  return true;
}

// Reads a signed offset; *fromEnd is set for a minus, as in -0.
bool readOffset(const char** text, int* value, bool* fromEnd) {
  // The sign picks the edge and is not part of the number. A second sign, as in +-5, finds no
  // digit in readNumber and fails, so offsets are never negative.
  if (**text != '+' && **text != '-') return false;
  *fromEnd = **text == '-';
  ++*text;
  return readNumber(text, value);
}

bool inRange(const GeometryOption& geometry) {
  // A size not given passes, since its zeros would fail the lower bound. Offsets need only an
  // upper bound, and a capped 32768 fails it.
  bool sizeFits = !geometry.hasSize || (geometry.width >= 1 && geometry.width <= geometryLimit &&
                                        geometry.height >= 1 && geometry.height <= geometryLimit);
  return sizeFits && geometry.x <= geometryLimit && geometry.y <= geometryLimit;
}

}  // namespace

CommandLine readCommandLine(int* argc, char** argv) {
  CommandLine line;
  // Kept arguments are moved down over the removed ones; argv[0] stays. As kept never passes i,
  // only entries already looked at are overwritten.
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const char* argument = argv[i];
    // Once set, the action stays: --version -h shows the version. The argument itself falls
    // through and is kept in argv.
    if (line.action == ProgramAction::run) {
      if (is(argument, "-h") || is(argument, "--help")) line.action = ProgramAction::showHelp;
      if (is(argument, "--version")) line.action = ProgramAction::showVersion;
    }
    if (is(argument, "-iconic")) {
      line.iconic = true;
      continue;
    }
    // Taken even without a value: the toolkit would end the program for it.
    if (is(argument, "-geometry")) {
      // The next argument is the value whatever it looks like: in -geometry -iconic, the second
      // word is refused as malformed and does not set iconic.
      const char* value = i + 1 < *argc ? argv[++i] : nullptr;
      GeometryRead read = value ? parseGeometry(value, &line.geometry) : GeometryRead::missing;
      // A good value clears an earlier refusal, while a bad one leaves geometry and geometryText
      // as the last good one set them.
      if (read == GeometryRead::read) {
        line.geometryText = value;
        line.geometryRefusal = GeometryRead::read;
        line.refusedGeometry = nullptr;
      } else {
        line.geometryRefusal = read;
        line.refusedGeometry = value;
      }
      continue;
    }
    // i is not advanced here, so the value stays in argv and is itself looked at as an argument on
    // the next pass.
    if (is(argument, "-display") && i + 1 < *argc) line.display = argv[i + 1];
    if (is(argument, "-indirect")) line.indirect = true;
    argv[kept++] = argv[i];
  }
  *argc = kept;
  argv[kept] = nullptr;
  return line;
}

GeometryRead parseGeometry(const char* text, GeometryOption* geometry) {
  // Filled apart from the caller's, then copied whole: 300x200 followed by a second option of +5+5
  // leaves a position and no size.
  GeometryOption read;
  if (*text == '=') ++text;
  if (std::isdigit(static_cast<unsigned char>(*text))) {
    if (!readNumber(&text, &read.width) || (*text != 'x' && *text != 'X')) return GeometryRead::malformed;
    ++text;
    if (!readNumber(&text, &read.height)) return GeometryRead::malformed;
    read.hasSize = true;
  }
  // The two offsets come together: +5 alone is malformed, because the second readOffset meets the
  // end of the text.
  if (*text == '+' || *text == '-') {
    if (!readOffset(&text, &read.x, &read.xFromRight) || !readOffset(&text, &read.y, &read.yFromBottom))
      return GeometryRead::malformed;
    read.hasPosition = true;
  }
  // Form is judged before range, so 99999x5q is malformed rather than out of range. An empty text
  // or a lone = also ends here.
  if (*text != '\0' || (!read.hasSize && !read.hasPosition)) return GeometryRead::malformed;
  if (!inRange(read)) return GeometryRead::outOfRange;
  *geometry = read;
  return GeometryRead::read;
}

void printGeometryRefusal(FILE* out, const CommandLine& line) {
  switch (line.geometryRefusal) {
    // Also the value when no -geometry was given, so nothing is printed then.
    case GeometryRead::read:
      break;
    case GeometryRead::malformed:
      std::fprintf(out, "tumble: -geometry %s: not of the form WxH+X+Y\n", line.refusedGeometry);
      break;
    case GeometryRead::outOfRange:
      std::fprintf(out, "tumble: -geometry %s: out of range: W and H from 1 to %d, X and Y from 0 to %d\n",
                   line.refusedGeometry, geometryLimit, geometryLimit);
      break;
    case GeometryRead::missing:
      std::fprintf(out, "tumble: -geometry: no value; it takes WxH+X+Y\n");
      break;
  }
}

void printGeometryBeyondTheGL(FILE* out, const CommandLine& line, int largestWidth, int largestHeight) {
  // This size passed parseGeometry, so its text is in geometryText, which must be set;
  // refusedGeometry may be null here.
  std::fprintf(out, "tumble: -geometry %s: out of range: this GL draws W from 1 to %d and H from 1 to %d\n",
               line.geometryText, largestWidth, largestHeight);
}

WindowPlace windowPlace(const GeometryOption& geometry, const WindowPlace& standard, int screenWidth,
                        int screenHeight, const FrameExtents& frame) {
  WindowPlace place = standard;
  if (geometry.hasSize) {
    place.width = geometry.width;
    place.height = geometry.height;
  }
  if (geometry.hasPosition) {
    // Uses the width settled above, given or standard. With a screen 1920 wide, a client of 800,
    // frame sides of 4 and an offset of -10, x is 1920 - 808 - 10 = 1102. A window wider than the
    // screen gives a negative x.
    int frameWidth = frame.left + place.width + frame.right;
    int frameHeight = frame.top + place.height + frame.bottom;
    place.x = geometry.xFromRight ? screenWidth - frameWidth - geometry.x : geometry.x;
    place.y = geometry.yFromBottom ? screenHeight - frameHeight - geometry.y : geometry.y;
  }
  return place;
}

bool countsFromTheFar(const GeometryOption& geometry) {
  return geometry.hasPosition && (geometry.xFromRight || geometry.yFromBottom);
}

bool screenNumberFits(const char* displayName) {
  // The dot is sought only after the last colon, so the dots of a host name, as in my.host:0, are
  // not taken for a screen.
  const char* display = std::strrchr(displayName, ':');
  const char* screen = display ? std::strchr(display, '.') : nullptr;
  if (!screen) return true;
  // As Xlib reads it: spaces, a sign, digits. Anything else there is Xlib's to refuse,
  // which it does as it fails to open the display.
  const char* text = screen + 1;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  // Capped one past INT_MAX, so any length of digits stays within range and still compares as too
  // large.
  long long number = 0;
  const char* digits = text;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    number = std::min(number * 10 + (*text - '0'), INT_MAX + 1LL);
  if (text == digits || *text != '\0') return true;
  // -0 passes as screen 0 and -1 fails; 4294967295 is held at 2147483648 and fails. Whether the
  // display has that screen is not checked here.
  return number <= INT_MAX && !(negative && number != 0);
}

void printDisplayRefusal(FILE* out, const char* source, const char* displayName) {
  std::fprintf(out, "tumble: %s %s: no such screen; screens are numbered from 0\n", source, displayName);
}

void printUsage(FILE* out) {
  // The arguments after the text must keep the order of its conversions: the samples' place,
  // width, height, x, y, then the limit twice.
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
      "are plain white.\n"
      "Once installed, the sample pictures are %s;\n"
      "start tumble there to see them.\n"
      "\n"
      "Toolkit options:\n"
      "  -display DISPLAY   the X display to open (on X11)\n"
      "  -geometry WxH+X+Y  the window F11 gives: its size, and its frame's position\n"
      "                     (-X, -Y: the frame's right, bottom edge that far from the\n"
      "                     screen's, so -0-0 is the corner); if not given, %dx%d\n"
      "                     at %d,%d. W and H from 1 to %d, no more than the GL\n"
      "                     can draw; X and Y from 0 to %d\n"
      "  -iconic            start as an icon\n"
      "  -direct, -indirect, -sync, -gldebug\n"
      "                     the toolkit's own\n"
      "\n"
      "  -h, --help         print this text and exit\n"
      "  --version          print the version and exit\n"
      "Any other argument is ignored.\n",
      TUMBLE_SAMPLES_PLACE, initialWindowWidth, initialWindowHeight, initialWindowX, initialWindowY,
      geometryLimit, geometryLimit);
}

// The pieces are joined at compile time, so TUMBLE_VERSION must be a string literal.
void printVersion(FILE* out) { std::fputs("tumble " TUMBLE_VERSION "\n", out); }
