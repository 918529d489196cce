// The command line: the program's own --help and --version, and the two toolkit options
// the program takes over, -iconic and -geometry, since it creates and places the window
// itself. Every other argument is left for the toolkit to take or ignore; -display and
// -indirect are looked at on the way, so that what the toolkit cannot start with is said
// in one line.
#pragma once

#include "app/window_place.h"

#include <cstdio>

enum class ProgramAction { run, showHelp, showVersion };

// What -geometry says, in X11's form [=][WxH][{+-}X{+-}Y]: a size, a position, or both.
// A minus offset counts from the screen's right or bottom edge to the window's.
struct GeometryOption {
  bool hasSize = false;
  int width = 0;
  int height = 0;
  bool hasPosition = false;
  int x = 0;
  int y = 0;
  bool xFromRight = false;
  bool yFromBottom = false;
};

// What became of a -geometry value.
enum class GeometryRead { read, malformed, outOfRange, missing };

// The range X11 gives a window's side and a position: sides from 1, offsets from 0.
constexpr int geometryLimit = 32767;

struct CommandLine {
  ProgramAction action = ProgramAction::run;  // the first of -h, --help or --version decides
  bool iconic = false;
  GeometryOption geometry;
  const char* geometryText = nullptr;  // the -geometry value read into `geometry`
  // The last -geometry refused and why; a value read before it still holds.
  GeometryRead geometryRefusal = GeometryRead::read;
  const char* refusedGeometry = nullptr;
  // Left for the toolkit: the last -display's value, and whether -indirect was given.
  const char* display = nullptr;
  bool indirect = false;
};

// Reads the program's options and takes -iconic and -geometry (with its value) out of
// argv, so that the toolkit does not act on them too.
CommandLine readCommandLine(int* argc, char** argv);

// Reads one of the forms above into *geometry, which is left alone unless the text is
// read: sizes of 0 and sides or offsets beyond geometryLimit are out of range.
GeometryRead parseGeometry(const char* text, GeometryOption* geometry);

// One line on stderr's kind of stream for a -geometry refused on the command line, if any.
void printGeometryRefusal(FILE* out, const CommandLine& line);
// One line for a -geometry size larger than the GL can draw, which it gives as its limit.
void printGeometryBeyondTheGL(FILE* out, const CommandLine& line, int largestWidth, int largestHeight);

// The place -geometry asks for, taking what it leaves out from `standard`. An offset from
// the right or bottom edge leaves that much room beside the frame: the client's size and
// the manager's frame around it.
WindowPlace windowPlace(const GeometryOption& geometry, const WindowPlace& standard, int screenWidth,
                        int screenHeight, const FrameExtents& frame);
// Whether windowPlace needs the frame: the position is counted from the right or bottom.
bool countsFromTheFar(const GeometryOption& geometry);

// Whether the screen an X display name ends with ("host:display.screen"), if it names
// one, is a screen number: Xlib reads it into an int unchecked, so ".-1" or ".4294967295"
// would have the toolkit ask about a root window that is not there.
bool screenNumberFits(const char* displayName);
// One line for a display name refused so; `source` is -display or DISPLAY.
void printDisplayRefusal(FILE* out, const char* source, const char* displayName);

void printUsage(FILE* out);
void printVersion(FILE* out);
