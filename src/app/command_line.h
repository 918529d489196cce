// The program's own two options, --help and --version; every other argument is the
// toolkit's to take or ignore.
#pragma once

#include <cstdio>

enum class ProgramAction { run, showHelp, showVersion };

// The first of -h, --help or --version on the command line decides; none means run.
ProgramAction programAction(int argc, char** argv);

void printUsage(FILE* out);
void printVersion(FILE* out);
