// wide_names_test.cpp: pictures whose names hold characters of any script open on
// Windows, through the file reader's UTF-8 names, in a process the UTF-8 code page's
// manifest does not cover; and the program's arguments arrive whole in UTF-8.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/utf8_arguments.h"
#include "bmp_fixture.h"
#include "bmp_writer.h"
#include "texture/texture_build.h"

namespace {

namespace fs = std::filesystem;

// Cyrillic, Japanese, a Latin letter most ANSI code pages have, and one character
// beyond the Basic Multilingual Plane (a UTF-16 surrogate pair).
const char* const kNames[] = {u8"фото.bmp", u8"写真.bmp", u8"café.bmp", u8"\U0001F30D.bmp"};

// Whether the ANSI code page can spell name at all: the name CreateFileA would have had.
bool ansiCanSpell(const std::wstring& name) {
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, nullptr, 0, nullptr, &lost);
  return GetACP() == CP_UTF8 || !lost;
}

// A 2x1 picture, red then blue, written under name in a folder of its own; the folder
// and the file are made through the C++ library's own UTF-16 paths, not the reader's.
class WideNames : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / fs::u8path(u8"tumble_имена");
    fs::create_directories(folder_);
    BmpLayout layout = bmpLayout(40, 2, 1, 24);
    layout.pixels = packRows(2, 1, 24, {0xFF0000, 0x0000FF});
    std::vector<unsigned char> bytes = buildBmp(layout);
    path_ = folder_ / fs::u8path(GetParam());
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_, path_;
};

TEST_P(WideNames, OpensThePictureByItsUtf8Name) {
  ASSERT_TRUE(fs::is_regular_file(path_));
  std::printf("ANSI code page %u; it %s spell %s\n", GetACP(),
              ansiCanSpell(path_.filename().wstring()) ? "can" : "cannot", GetParam());
  std::string name = path_.u8string();
  FileRead read = loadBitmapFileCapturingStderr(name.c_str());
  ASSERT_NE(read.image, nullptr) << name << ": " << read.stderrText;
  EXPECT_EQ(read.stderrText, "");
  EXPECT_EQ(pixelsOf(*read.image), (std::vector<uint32_t>{0xFF0000, 0x0000FF}));
  freeRgbImage(read.image);
}

INSTANTIATE_TEST_SUITE_P(Names, WideNames, testing::ValuesIn(kNames));

// A name in the ANSI code page that is not also UTF-8 (café in Windows-1252) is taken
// in the ANSI code page, as the C library would take it.
TEST(WideNames, AnAnsiNameThatIsNotUtf8StillOpens) {
  const wchar_t* wide = L"tumble_caf\u00e9.bmp";
  char ansi[MAX_PATH];
  BOOL lost = FALSE;
  if (GetACP() == CP_UTF8 ||
      !WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, ansi, sizeof ansi, nullptr, &lost) || lost)
    GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no such name";
  fs::path path = fs::temp_directory_path() / wide;
  BmpLayout layout = bmpLayout(40, 1, 1, 24);
  layout.pixels = packRows(1, 1, 24, {0x00FF00});
  std::vector<unsigned char> bytes = buildBmp(layout);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  std::string name = path.parent_path().string() + "\\" + ansi;
  FileRead read = loadBitmapFileCapturingStderr(name.c_str());
  ASSERT_NE(read.image, nullptr) << read.stderrText;
  EXPECT_EQ(pixelsOf(*read.image), std::vector<uint32_t>{0x00FF00});
  freeRgbImage(read.image);
  fs::remove(path);
}

// ctest starts this test with one more argument, kArgument, which the ANSI argv cannot
// hold where the code page lacks its characters.
TEST(Utf8Arguments, TheWideCommandLineArrivesWhole) {
  const std::string kArgument = u8"фото 写真\U0001F30D.bmp";
  int argc = 0;
  char** argv = nullptr;
  useUtf8Arguments(&argc, &argv);
  ASSERT_GE(argc, 2);
  EXPECT_EQ(argv[argc], nullptr);
  EXPECT_EQ(std::string(argv[argc - 1]), kArgument);
}

}  // namespace
