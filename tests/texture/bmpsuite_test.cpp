// bmpsuite_test.cpp: the decoder against the BMP Suite kept outside the
// project (TUMBLE_BMPSUITE_DIR), one test per entry of its references.tsv.
//   g/: must decode and equal a reference exactly.
//   q/: must equal one of its references, or be refused with a reason; those
//       in kMustDecode must decode.
//   b/, x/: refused, or decoded to a sane size (and equal a reference if one is given).
// Folders listed with 64-bit offsets and inode numbers: without them a 32-bit build's
// readdir fails (EOVERFLOW) on file systems that hand out wider ones.
#define _FILE_OFFSET_BITS 64
#include <gtest/gtest.h>

#include <dirent.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "texture/color_profile.h"
#include "whole_picture.h"

namespace {

const std::string kSuiteDir = TUMBLE_BMPSUITE_DIR;

struct SuiteEntry {
  std::string bmp;                      // e.g. "g/pal1.bmp"
  std::vector<std::string> references;  // e.g. "ppm/pal1.ppm"
};

bool suitePresent() {
  std::ifstream table(kSuiteDir + "/references.tsv");
  return table.good();
}

std::vector<SuiteEntry> readSuiteTable() {
  std::vector<SuiteEntry> entries;
  std::ifstream table(kSuiteDir + "/references.tsv");
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    SuiteEntry entry;
    size_t tab = line.find('\t');
    entry.bmp = line.substr(0, tab);
    if (tab != std::string::npos) {
      std::stringstream list(line.substr(tab + 1));
      std::string reference;
      while (std::getline(list, reference, ',')) {
        if (!reference.empty()) entry.references.push_back(reference);
      }
    }
    entries.push_back(entry);
  }
  return entries;
}

std::vector<unsigned char> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM (P6) or PGM (P5) with maxval 255, top row first.
struct Netpbm {
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> samples;
};

bool readNetpbm(const std::string& path, Netpbm* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> out->width >> out->height >> maxval;
  if (!in || (magic != "P6" && magic != "P5") || maxval != 255) return false;
  in.get();  // the single whitespace before the samples
  out->channels = magic == "P6" ? 3 : 1;
  out->samples.resize(static_cast<size_t>(out->width) * out->height * out->channels);
  in.read(reinterpret_cast<char*>(out->samples.data()), static_cast<std::streamsize>(out->samples.size()));
  return static_cast<size_t>(in.gcount()) == out->samples.size();
}

// No single way of widening a channel to 8 bits reproduces every reference, so
// these four files are held to within 1 per channel and all others to 0. Ours,
// rounding (v * 255 / max), matches every g/ file and every other q/ file; the
// references contradict each other (v is the stored sample, then its reference):
//   6 bits, v = 11: g/rgb16-565 gives 45 (rounding), q/rgba32-61754 gives 44
//     (bit replication); v = 48: 194 against 195. 5 bits, v = 3: 25 against 24.
//     The same width and sample with two references: no rule can give both.
//   wider than 8 bits: 10 bits match rounding only (q/rgba32-1010102, v = 99 ->
//     25, where v >> 2 is 24), while 12, 17 and 18 bits match truncation only
//     (q/rgba32-81284, 12 bits, v = 396 -> 24, where rounding gives 25), though
//     both samples stand for 24.7.
//   11 bits (q/rgb32-111110, whose reference is the suite's 8-bit source):
//     v = 357 -> 45 and v = 1690 -> 210, where rounding and truncation both give
//     44 and 211; no floor(a * v + b) with a near 255 / 2047 fits all its samples.
const std::set<std::string> kNoRuleMatchesExactly = {"q/rgb32-111110.bmp", "q/rgb32-7187.bmp",
                                                     "q/rgba32-81284.bmp", "q/rgba32-61754.bmp"};

// The q/ files the decoder reads as the suite's authors meant them: the
// OS/2 RLE24 file, and the two whose embedded profiles are applied.
const std::set<std::string> kMustDecode = {"q/rgb24rle24.bmp", "q/rgb24prof.bmp", "q/rgb24prof2.bmp"};

// q/rgb24prof.bmp embeds an sRGB profile: converting to sRGB may move a
// sample by a rounding step or two. q/rgb24prof2.bmp stores red and green
// swapped under a profile that swaps them back, with a plain 2.2 gamma
// curve; the reference was encoded with the sRGB curve, which leaves the 2.2
// one near black (a stored 16 is 7 in sRGB), so a sample there may instead be
// within 2/255 in linear light, where both curves agree that closely.
constexpr int kProfileSteps = 2;
const std::set<std::string> kProfileFiles = {"q/rgb24prof.bmp", "q/rgb24prof2.bmp"};
const std::string kLinearLightFile = "q/rgb24prof2.bmp";

double srgbToLinear(int sample) {
  double v = sample / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Empty if the picture equals the reference within tolerance steps per
// channel (or, if linear, within tolerance / 255 in linear light; colour
// compared only where the reference's alpha, if any, is 255), else what differs.
std::string compareToReference(const RgbImage& image, const std::string& reference, int tolerance,
                               bool linear = false) {
  Netpbm ppm;
  if (!readNetpbm(kSuiteDir + "/" + reference, &ppm) || ppm.channels != 3) return "cannot read " + reference;
  Netpbm alpha;
  std::string alphaPath = kSuiteDir + "/" + reference.substr(0, reference.size() - 4) + ".alpha.pgm";
  bool hasAlpha = std::ifstream(alphaPath).good();
  if (hasAlpha &&
      (!readNetpbm(alphaPath, &alpha) || alpha.width != ppm.width || alpha.height != ppm.height)) {
    return "cannot read " + alphaPath;
  }
  if (image.width != ppm.width || image.height != ppm.height) {
    return reference + ": size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
           " instead of " + std::to_string(ppm.width) + "x" + std::to_string(ppm.height);
  }
  for (int top = 0; top < ppm.height; top++) {
    int bottom = ppm.height - 1 - top;  // the picture keeps its bottom row first
    for (int x = 0; x < ppm.width; x++) {
      size_t at = static_cast<size_t>(top) * ppm.width + x;
      if (hasAlpha && alpha.samples[at] != 255) continue;
      const unsigned char* want = &ppm.samples[at * 3];
      const unsigned char* got = image.data + (static_cast<size_t>(bottom) * image.width + x) * 3;
      auto differs = [&](int c) {
        bool near = std::abs(want[c] - got[c]) <= tolerance;
        if (linear) near = near || std::fabs(srgbToLinear(want[c]) - srgbToLinear(got[c])) * 255 <= tolerance;
        return !near;
      };
      if (differs(0) || differs(1) || differs(2)) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: pixel (%d, %d from top) is %d,%d,%d instead of %d,%d,%d",
                      reference.c_str(), x, top, got[0], got[1], got[2], want[0], want[1], want[2]);
        return text;
      }
    }
  }
  return "";
}

class SuiteFile : public testing::TestWithParam<SuiteEntry> {};

TEST_P(SuiteFile, DecodesAsTheSuiteExpects) {
  const SuiteEntry& entry = GetParam();
  std::vector<unsigned char> bytes = readWholeFile(kSuiteDir + "/" + entry.bmp);
  ASSERT_FALSE(bytes.empty()) << entry.bmp;
  const char* reason = nullptr;
  RgbImage* image = decodeBmp(bytes.data(), bytes.size(), &reason);

  // The file entry must give the same result and, if it refuses, say so in one line.
  FileRead read = readBmpFileCapturingStderr(kSuiteDir + "/" + entry.bmp);
  EXPECT_EQ(read.image != nullptr, image != nullptr);
  if (read.image && image) {
    EXPECT_EQ(pixelsOf(*read.image), pixelsOf(*image));
  }
  if (!read.image) {
    EXPECT_EQ(read.stderrText,
              "tumble: " + kSuiteDir + "/" + entry.bmp + ": " + (reason ? reason : "") + "\n");
  }
  freeRgbImage(read.image);

  char category = entry.bmp[0];
  if (!image) {
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(category, 'g') << entry.bmp << " refused: " << reason;
    EXPECT_FALSE(kMustDecode.count(entry.bmp)) << entry.bmp << " refused: " << reason;
    if (category == 'q') RecordProperty("refused", reason);
    return;
  }
  EXPECT_EQ(reason, nullptr);
  EXPECT_GE(image->width, 1);
  EXPECT_GE(image->height, 1);
  EXPECT_LE(image->width, 32768);
  EXPECT_LE(image->height, 32768);

  if (entry.references.empty()) {
    // Only bad files come without a reference; decoding them sanely is enough.
    EXPECT_NE(category, 'g');
    EXPECT_NE(category, 'q') << entry.bmp << " has no acceptable rendering but was decoded";
  } else {
    if (!kAppliesColorProfiles && entry.bmp == kLinearLightFile) {
      freeRgbImage(image);
      GTEST_SKIP() << entry.bmp << " shows its colours only with its profile applied, and this build has "
                   << "no colour management";
    }
    int tolerance = kProfileFiles.count(entry.bmp)           ? kProfileSteps
                    : kNoRuleMatchesExactly.count(entry.bmp) ? 1
                                                             : 0;
    std::string mismatches;
    bool matched = false;
    for (const std::string& reference : entry.references) {
      std::string difference =
          compareToReference(*image, reference, tolerance, entry.bmp == kLinearLightFile);
      if (difference.empty()) matched = true;
      mismatches += "\n  " + difference;
    }
    EXPECT_TRUE(matched) << entry.bmp << " matches no reference:" << mismatches;
  }
  freeRgbImage(image);
}

std::vector<SuiteEntry> suiteEntries() {
  return suitePresent() ? readSuiteTable() : std::vector<SuiteEntry>();
}

std::string testName(const testing::TestParamInfo<SuiteEntry>& info) {
  std::string name;
  for (char c : info.param.bmp.substr(0, info.param.bmp.size() - 4)) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, SuiteFile, testing::ValuesIn(suiteEntries()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SuiteFile);

TEST(BmpSuite, IsPresentAndEveryFileIsListed) {
  if (!suitePresent()) GTEST_SKIP() << "BMP suite not found at " << kSuiteDir << "; its tests are skipped";
  std::set<std::string> listed;
  for (const SuiteEntry& entry : readSuiteTable()) listed.insert(entry.bmp);
  for (const char* folder : {"g", "q", "b"}) {
    DIR* dir = opendir((kSuiteDir + "/" + folder).c_str());
    ASSERT_NE(dir, nullptr) << folder;
    errno = 0;
    while (dirent* file = readdir(dir)) {
      std::string name = file->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") {
        EXPECT_TRUE(listed.count(std::string(folder) + "/" + name))
            << folder << "/" << name << " has no entry";
      }
    }
    EXPECT_EQ(errno, 0) << folder << " could not be listed: " << std::strerror(errno);
    closedir(dir);
  }
}

}  // namespace
