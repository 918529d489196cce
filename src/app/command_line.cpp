// The program's own options, answered before the toolkit opens any display.
#include "app/command_line.h"

#include "app/program_info.h"

#include <cstring>

ProgramAction programAction(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return ProgramAction::showHelp;
    if (std::strcmp(argv[i], "--version") == 0) return ProgramAction::showVersion;
  }
  return ProgramAction::run;
}

void printUsage(FILE* out) {
  std::fputs(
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
      "are plain white. The sample pictures are installed " TUMBLE_SAMPLES_PLACE ";\n"
      "start tumble there to see them.\n"
      "\n"
      "Toolkit options:\n"
      "  -display DISPLAY   the X display to open (on X11)\n"
      "  -iconic            start as an icon\n"
      "\n"
      "  -h, --help         print this text and exit\n"
      "  --version          print the version and exit\n"
      "Any other argument is ignored.\n",
      out);
}

void printVersion(FILE* out) { std::fputs("tumble " TUMBLE_VERSION "\n", out); }
