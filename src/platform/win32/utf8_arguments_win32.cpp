// The program's arguments on Windows, read from the wide command line and given to the
// program in UTF-8, so that a name with any character reaches the file reader whole,
// whether or not Windows honours the manifest's UTF-8 code page.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include "app/utf8_arguments.h"

#include <vector>

namespace {

char* utf8Copy(const wchar_t* wide) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  char* text = new char[static_cast<size_t>(bytes)];
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, bytes, nullptr, nullptr);
  return text;
}

}  // namespace

void useUtf8Arguments(int* argc, char*** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return;
  // Kept for the program's life, as argv is: the command line reader and the toolkit
  // hold on to its strings.
  static std::vector<char*> arguments;
  arguments.clear();
  for (int i = 0; i < count; i++) {
    char* text = utf8Copy(wide[i]);
    if (!text) break;
    arguments.push_back(text);
  }
  LocalFree(wide);
  if (static_cast<int>(arguments.size()) != count) return;
  arguments.push_back(nullptr);
  *argc = count;
  *argv = arguments.data();
}
