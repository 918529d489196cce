// The command line as UTF-8 strings, which is how the program names files everywhere.
// On Windows main's argv is in the ANSI code page, which loses every character it lacks;
// elsewhere argv's bytes are the names already.
#pragma once

#ifdef _WIN32
// Replaces argc and argv with the wide command line Windows keeps, in UTF-8. The strings
// live as long as the program; argv is left as it is if Windows cannot give them.
void useUtf8Arguments(int* argc, char*** argv);
#else
inline void useUtf8Arguments(int*, char***) {}
#endif
