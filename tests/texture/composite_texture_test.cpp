// composite_texture_test.cpp: RGBA composition of colour and alpha pictures, through
// the texture build the program runs, and the guarded load that stays silent about
// missing files.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bmp_fixture.h"
#include "bmp_writer.h"
#include "texture/color_profile.h"
#include "texture/texture_build.h"
#include "texture/texture_loader.h"

namespace {

// A picture given as 0xRRGGBB values, bottom row first.
struct Picture {
  int width, height;
  std::vector<uint32_t> pixels;
};

std::vector<unsigned char> rgbBytes(const Picture& picture) {
  std::vector<unsigned char> bytes;
  for (uint32_t p : picture.pixels) {
    bytes.push_back(static_cast<unsigned char>(p >> 16));
    bytes.push_back(static_cast<unsigned char>(p >> 8));
    bytes.push_back(static_cast<unsigned char>(p));
  }
  return bytes;
}

// The texture the program builds from the two pictures written as BMP files, at
// width x height, as 0xRRGGBBAA. Each strip is its own block of exactly the promised
// size, so the address sanitizer sees any write past it.
class Assembled : public TextureBuild::Sink {
 public:
  void size(int width, int height) override {
    width_ = width, height_ = height;
    rgba_.assign(static_cast<size_t>(width) * height, 0);
  }
  void strip(TextureStrip strip) override {
    EXPECT_GE(strip.y, 0);
    EXPECT_LE(strip.y + strip.rows, height_);
    for (size_t i = 0, n = static_cast<size_t>(strip.rows) * width_; i < n; i++) {
      const unsigned char* p = &strip.rgba[i * 4];
      rgba_.at(static_cast<size_t>(strip.y) * width_ + i) =
          uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }
    rows_ += strip.rows;
  }
  int width_ = 0, height_ = 0, rows_ = 0;
  std::vector<uint32_t> rgba_;
};

std::vector<uint32_t> composeScaled(const Picture& color, const std::optional<Picture>& alpha, int width,
                                    int height) {
  std::string colorPath = tempPath("compose.bmp");
  std::string alphaPath = tempPath("compose_alpha.bmp");
  std::vector<unsigned char> colorBytes = rgbBytes(color);
  EXPECT_TRUE(writeBmp24(colorPath.c_str(), RgbImage{color.width, color.height, colorBytes.data()}));
  std::remove(alphaPath.c_str());
  if (alpha) {
    std::vector<unsigned char> alphaBytes = rgbBytes(*alpha);
    EXPECT_TRUE(writeBmp24(alphaPath.c_str(), RgbImage{alpha->width, alpha->height, alphaBytes.data()}));
  }
  Assembled texture;
  TextureBuild build;
  build.start(colorPath.c_str(), alphaPath.c_str(), TextureLimits{std::max(width, height), false}, texture);
  while (build.step()) {
  }
  EXPECT_TRUE(build.built());
  EXPECT_EQ(texture.width_, width);
  EXPECT_EQ(texture.height_, height);
  EXPECT_EQ(texture.rows_, height) << "every row in one strip or another";
  std::remove(colorPath.c_str());
  std::remove(alphaPath.c_str());
  return texture.rgba_;
}

std::vector<uint32_t> compose(const Picture& color, const std::optional<Picture>& alpha) {
  return composeScaled(color, alpha, color.width, color.height);
}

struct ComposeCase {
  std::string name;
  Picture color;
  std::optional<Picture> alpha;
  std::vector<uint32_t> rgba;  // 0xRRGGBBAA, bottom row first
};

const Picture k2x2{2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}};
const Picture k3x3{
    3, 3, {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606, 0x070707, 0x080808, 0x090909}};

// A picture whose width is no multiple of any vector width, with varied channels.
Picture patterned(int width, int height, uint32_t seed) {
  Picture p{width, height, {}};
  for (int i = 0; i < width * height; i++)
    p.pixels.push_back((static_cast<uint32_t>(i) * 2654435761u + seed) & 0xFFFFFF);
  return p;
}

std::vector<uint32_t> pairedSameSize(const Picture& color, const Picture& alpha) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < color.pixels.size(); i++)
    out.push_back(color.pixels[i] << 8 | alpha.pixels[i] >> 16);
  return out;
}

std::vector<ComposeCase> composeCases() {
  Picture big = patterned(37, 29, 1), bigAlpha = patterned(37, 29, 99);
  return {
      // Only red counts: cyan alpha is fully transparent.
      {"AlphaFromRedOnly",
       k2x2,
       Picture{2, 2, {0x00FFFF, 0xFF0000, 0x80FF00, 0x01FFFF}},
       {0x11223300, 0x445566FF, 0x77889980, 0xAABBCC01}},
      {"AlphaMissingIsOpaque", k2x2, std::nullopt, {0x112233FF, 0x445566FF, 0x778899FF, 0xAABBCCFF}},
      {"BlackAlpha", k2x2, Picture{2, 2, {0, 0, 0, 0}}, {0x11223300, 0x44556600, 0x77889900, 0xAABBCC00}},
      {"WhiteAlpha",
       k2x2,
       Picture{2, 2, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
       {0x112233FF, 0x445566FF, 0x778899FF, 0xAABBCCFF}},
      // Smaller alpha: pixel (x, y) pairs with alpha (x, y); the rest is opaque.
      {"AlphaSmallerBothWays",
       k3x3,
       Picture{2, 2, {0x100000, 0x200000, 0x300000, 0x400000}},
       {0x01010110, 0x02020220, 0x030303FF, 0x04040430, 0x05050540, 0x060606FF, 0x070707FF, 0x080808FF,
        0x090909FF}},
      // Larger alpha: its rows are longer, so the pairing must use its own width.
      {"AlphaLargerBothWays",
       k2x2,
       Picture{
           3, 3, {0x100000, 0x200000, 0x300000, 0x400000, 0x500000, 0x600000, 0x700000, 0x800000, 0x900000}},
       {0x11223310, 0x44556620, 0x77889940, 0xAABBCC50}},
      {"AlphaWiderButShorter",
       Picture{2, 3, {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606}},
       Picture{3, 1, {0x100000, 0x200000, 0x300000}},
       {0x01010110, 0x02020220, 0x030303FF, 0x040404FF, 0x050505FF, 0x060606FF}},
      {"AlphaNarrowerButTaller",
       Picture{3, 1, {0x010101, 0x020202, 0x030303}},
       Picture{1, 3, {0x100000, 0x200000, 0x300000}},
       {0x01010110, 0x020202FF, 0x030303FF}},
      {"SameSizeOddCount", big, bigAlpha, pairedSameSize(big, bigAlpha)},
  };
}

class Composes : public testing::TestWithParam<ComposeCase> {};

TEST_P(Composes, Rgba) {
  const ComposeCase& c = GetParam();
  EXPECT_EQ(compose(c.color, c.alpha), c.rgba);
}

INSTANTIATE_TEST_SUITE_P(Composite, Composes, testing::ValuesIn(composeCases()),
                         [](const testing::TestParamInfo<ComposeCase>& info) { return info.param.name; });

// Grey levels as 0xRRGGBB.
Picture greys(int width, int height, std::vector<uint32_t> levels) {
  for (uint32_t& level : levels) level *= 0x010101;
  return {width, height, levels};
}

// Red levels, as an alpha picture's opacity.
Picture reds(int width, int height, std::vector<uint32_t> levels) {
  for (uint32_t& level : levels) level <<= 16;
  return {width, height, levels};
}

struct ScaleCase {
  std::string name;
  Picture color;
  std::optional<Picture> alpha;
  int width, height;
  std::vector<uint32_t> rgba;  // 0xRRGGBBAA, bottom row first
};

// Expected values are worked by hand from the areas each output pixel covers.
std::vector<ScaleCase> scaleCases() {
  return {
      // Halving: the mean of each 2x2 block, half a step rounding up.
      {"ExactHalf",
       greys(4, 2, {10, 20, 30, 40, 50, 60, 70, 81}),
       reds(4, 2, {0, 4, 0, 0, 16, 20, 1, 1}),
       2,
       1,
       {0x2323230A, 0x37373701}},
      // 3 to 2: each output pixel covers one whole source pixel and half the middle one.
      {"ThreeToTwoAcross",
       greys(3, 1, {0, 90, 180}),
       reds(3, 1, {30, 60, 90}),
       2,
       1,
       {0x1E1E1E28, 0x96969650}},
      {"ThreeToTwoDown", greys(1, 3, {0, 90, 180}), reds(1, 3, {30, 60, 90}), 1, 2, {0x1E1E1E28, 0x96969650}},
      // Both ways at once, a level of x plus a level of y: 3x3 to 2x2 averages each apart.
      {"ThreeToTwoBothWays",
       greys(3, 3, {0, 30, 60, 90, 120, 150, 180, 210, 240}),
       std::nullopt,
       2,
       2,
       {0x282828FF, 0x505050FF, 0xA0A0A0FF, 0xC8C8C8FF}},
      {"OnePixelSides", greys(5, 1, {10, 20, 30, 40, 50}), reds(5, 1, {0, 0, 255, 0, 0}), 1, 1, {0x1E1E1E33}},
      {"OnePixelStays", greys(1, 1, {77}), reds(1, 1, {5}), 1, 1, {0x4D4D4D05}},
      // Each channel averages apart, and only the alpha picture's red counts.
      {"ChannelsApartRedAlphaOnly",
       Picture{2, 1, {0xFF0000, 0x0000FF}},
       Picture{2, 1, {0x00FFFF, 0xC8FFFF}},
       1,
       1,
       {0x80008064}},
      {"MissingAlphaIsOpaque", greys(2, 2, {0, 0, 255, 255}), std::nullopt, 1, 1, {0x808080FF}},
      // The alpha picture covers only the bottom-left 2x1 pixels; the rest of the
      // colour picture is opaque, before it is averaged.
      {"SmallerAlphaIsOpaqueBeyondIt",
       greys(4, 2, {0, 0, 0, 0, 0, 0, 0, 0}),
       reds(2, 1, {0, 0}),
       2,
       1,
       {0x00000080, 0x000000FF}},
      // A larger alpha picture pairs by position: its extra pixels are never seen.
      {"LargerAlphaPairsByPosition",
       greys(4, 2, {0, 0, 0, 0, 0, 0, 0, 0}),
       reds(5, 3, {0, 0, 255, 255, 7, 0, 0, 255, 255, 7, 7, 7, 7, 7, 7}),
       2,
       1,
       {0x00000000, 0x000000FF}},
  };
}

class ComposesScaled : public testing::TestWithParam<ScaleCase> {};

TEST_P(ComposesScaled, Rgba) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(composeScaled(c.color, c.alpha, c.width, c.height), c.rgba);
}

INSTANTIATE_TEST_SUITE_P(Composite, ComposesScaled, testing::ValuesIn(scaleCases()),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

// Against the area mean worked in floating point, on pictures whose widths leave a
// vector loop's remainder: halving, and ratios with every kind of overlap; the
// alpha picture is smaller both ways. Rounded to nearest, the result is within half
// a step of the mean; the filter's fixed-point weights (within 2^-24 of the true
// shares) may move a mean lying right at half a step either way, hence a thousandth more.
TEST(ComposesScaled, MatchesTheAreaMeanOfThePairedPicture) {
  struct Sizes {
    int sourceWidth, sourceHeight, width, height;
  };
  // Sizes the program makes: the longer side scaled to the limit, the ratio kept.
  for (Sizes s : {Sizes{38, 6, 19, 3}, Sizes{37, 29, 16, 13}, Sizes{37, 29, 36, 28}, Sizes{9, 40, 7, 31}}) {
    Picture color = patterned(s.sourceWidth, s.sourceHeight, 1);
    Picture alpha = patterned(s.sourceWidth - 3, s.sourceHeight - 2, 99);
    std::vector<uint32_t> scaled = composeScaled(color, alpha, s.width, s.height);
    auto channel = [&](int x, int y, int c) -> double {
      uint32_t p = color.pixels[static_cast<size_t>(y) * color.width + x];
      if (c < 3) return p >> (16 - 8 * c) & 0xFF;
      bool paired = x < alpha.width && y < alpha.height;
      return paired ? alpha.pixels[static_cast<size_t>(y) * alpha.width + x] >> 16 : 255;
    };
    // Length of [a, b) within [c, d).
    auto overlap = [](double a, double b, double c, double d) {
      return std::max(0.0, std::min(b, d) - std::max(a, c));
    };
    double xStep = static_cast<double>(s.sourceWidth) / s.width,
           yStep = static_cast<double>(s.sourceHeight) / s.height;
    for (int y = 0; y < s.height; y++)
      for (int x = 0; x < s.width; x++)
        for (int c = 0; c < 4; c++) {
          double sum = 0;
          for (int sy = 0; sy < s.sourceHeight; sy++)
            for (int sx = 0; sx < s.sourceWidth; sx++)
              sum += overlap(sx, sx + 1, x * xStep, (x + 1) * xStep) *
                     overlap(sy, sy + 1, y * yStep, (y + 1) * yStep) * channel(sx, sy, c);
          double mean = sum / (xStep * yStep);
          int got = scaled[static_cast<size_t>(y) * s.width + x] >> (24 - 8 * c) & 0xFF;
          ASSERT_NEAR(got, mean, 0.5 + 1e-3)
              << s.sourceWidth << "x" << s.sourceHeight << " to " << s.width << "x" << s.height << ", pixel ("
              << x << ", " << y << ") channel " << c;
        }
  }
}

// What a build tells of its pictures, as --info prints it: each picture's own size and
// format, whether the texture is smaller (both then averaged down), the texture's size.
TEST(BuildFacts, TellEachPictureAsStoredAndWhetherAveragedDown) {
  auto rle8 = [] {
    BmpLayout layout = bmpLayout(40, 4, 2, 8, kRle8);
    layout.palette = {0x000000, 0xFF0000};
    layout.pixels = {4, 1, 0, 0, 4, 1, 0, 1};  // two rows of 4 index-1 pixels, then the end
    return buildBmp(layout);
  };
  auto bitfields16 = [] {
    BmpLayout layout = bmpLayout(40, 4, 2, 16, kBitfields);
    layout.masks = {0xF800, 0x07E0, 0x001F};
    layout.pixels = packRows(4, 2, 16, std::vector<uint32_t>(8, 0xF800));
    return buildBmp(layout);
  };
  auto bgr24 = [](int width, int height) {
    return buildBmp([&] {
      BmpLayout layout = bmpLayout(40, width, height, 24);
      layout.pixels =
          packRows(width, height, 24, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0x808080));
      return layout;
    }());
  };
  struct Case {
    const char* name;
    std::vector<unsigned char> color;
    std::optional<std::vector<unsigned char>> alpha;
    int maxSize;
    PictureFacts colorFacts, alphaFacts;
    int textureWidth, textureHeight;
  };
  const Case cases[] = {
      {"as they are",
       bgr24(4, 2),
       bgr24(3, 3),
       8,
       {true, 4, 2, 24, "uncompressed", false},
       {true, 3, 3, 24, "uncompressed", false},
       4,
       2},
      {"averaged down, both",
       bgr24(4, 2),
       bgr24(4, 2),
       2,
       {true, 4, 2, 24, "uncompressed", true},
       {true, 4, 2, 24, "uncompressed", true},
       2,
       1},
      {"no alpha picture", rle8(), std::nullopt, 8, {true, 4, 2, 8, "run-length", false}, {}, 4, 2},
      {"bit fields over run-length",
       bitfields16(),
       rle8(),
       8,
       {true, 4, 2, 16, "bit fields", false},
       {true, 4, 2, 8, "run-length", false},
       4,
       2},
  };
  std::string alphaPath = tempPath("facts_alpha.bmp");
  std::string colorPath;
  for (const Case& c : cases) {
    colorPath = writeTempFile("facts.bmp", c.color);
    std::remove(alphaPath.c_str());
    if (c.alpha) {
      EXPECT_EQ(writeTempFile("facts_alpha.bmp", *c.alpha), alphaPath);
    }
    Assembled texture;
    TextureBuild build;
    build.start(colorPath.c_str(), alphaPath.c_str(), TextureLimits{c.maxSize, false}, texture);
    while (build.step()) {
    }
    ASSERT_TRUE(build.built()) << c.name;
    const BuildFacts& facts = build.facts();
    for (auto [seen, expected] :
         {std::pair{&facts.color, &c.colorFacts}, std::pair{&facts.alpha, &c.alphaFacts}}) {
      EXPECT_EQ(seen->read, expected->read) << c.name;
      EXPECT_EQ(seen->width, expected->width) << c.name;
      EXPECT_EQ(seen->height, expected->height) << c.name;
      EXPECT_EQ(seen->bitCount, expected->bitCount) << c.name;
      EXPECT_STREQ(seen->coding, expected->coding) << c.name;
      EXPECT_EQ(seen->averagedDown, expected->averagedDown) << c.name;
      EXPECT_GE(seen->readMs, 0.0) << c.name;
    }
    EXPECT_EQ(facts.textureWidth, c.textureWidth) << c.name;
    EXPECT_EQ(facts.textureHeight, c.textureHeight) << c.name;
  }
  std::remove(colorPath.c_str());
  std::remove(alphaPath.c_str());
}

TEST(LoadBitmapFile, NullNameGivesNullSilently) {
  FileRead read = loadBitmapFileCapturingStderr(nullptr);
  EXPECT_EQ(read.image, nullptr);
  EXPECT_EQ(read.stderrText, "");
}

TEST(LoadBitmapFile, MissingFileGivesNullSilently) {
  std::string path = testing::TempDir() + "tumble_missing.bmp";
  std::remove(path.c_str());
  FileRead read = loadBitmapFileCapturingStderr(path.c_str());
  EXPECT_EQ(read.image, nullptr);
  EXPECT_EQ(read.stderrText, "");
}

// File modes and FIFOs are POSIX's; Windows has neither.
#ifndef _WIN32
TEST(LoadBitmapFile, UnreadableFileGivesNullSilently) {
  // Like a missing file: fopen cannot open it, so nothing is said.
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
  std::string path = writeTempFile("unreadable.bmp", {'B', 'M'});
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  FileRead read = loadBitmapFileCapturingStderr(path.c_str());
  EXPECT_EQ(read.image, nullptr);
  EXPECT_EQ(read.stderrText, "");
}

// What opens but is not a regular file is refused with one line, at once:
// a FIFO with no writer would otherwise hold the program forever.
TEST(LoadBitmapFile, OnlyRegularFilesAreRead) {
  std::string fifo = tempPath("fifo.bmp");
  std::string folder = tempPath("folder.bmp");
  std::remove(fifo.c_str());
  rmdir(folder.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    FileRead read = loadBitmapFileCapturingStderr(path.c_str());
    EXPECT_EQ(read.image, nullptr);
    EXPECT_EQ(read.stderrText, "tumble: " + path + ": not a regular file\n");
  }
  std::remove(fifo.c_str());
  rmdir(folder.c_str());
}

#endif  // _WIN32

TEST(LoadBitmapFile, CorruptFileGivesNullAndOneLineNamingIt) {
  std::string text = "this is a text file, not a picture, though it is long enough to be one\n";
  std::string path = writeTempFile("corrupt.bmp", std::vector<unsigned char>(text.begin(), text.end()));
  FileRead read = loadBitmapFileCapturingStderr(path.c_str());
  EXPECT_EQ(read.image, nullptr);
  EXPECT_EQ(read.stderrText, "tumble: " + path + ": not a BMP file\n");
}

TEST(LoadBitmapFile, GoodFileLoads) {
  BmpLayout layout;
  layout.width = 2;
  layout.height = 1;
  layout.pixels = packRows(2, 1, 24, {0xFF8000, 0x0080FF});
  std::string path = writeTempFile("good.bmp", buildBmp(layout));
  FileRead read = loadBitmapFileCapturingStderr(path.c_str());
  ASSERT_NE(read.image, nullptr);
  EXPECT_EQ(read.stderrText, "");
  EXPECT_EQ(pixelsOf(*read.image), (std::vector<uint32_t>{0xFF8000, 0x0080FF}));
  freeRgbImage(read.image);
}

// A profile that swaps the red and green primaries, so that where it is applied a
// stored 0x00FF00 shows as 0xFF0000.
const IccRgb kSwappedRedGreen = {
    {{kSrgbColorants.colorants[1][0], kSrgbColorants.colorants[1][1], kSrgbColorants.colorants[1][2]},
     {kSrgbColorants.colorants[0][0], kSrgbColorants.colorants[0][1], kSrgbColorants.colorants[0][2]},
     {kSrgbColorants.colorants[2][0], kSrgbColorants.colorants[2][1], kSrgbColorants.colorants[2][2]}},
    2.2};

// An 8x8 V5 picture, stored green, whose embedded profile is a valid one padded with
// zeros to profileBytes: near the largest admitted, and far past it, where LittleCMS
// once ran short of memory in a block it did not check.
std::string paddedProfilePicture(size_t profileBytes) {
  BmpLayout layout = bmpLayout(124, 8, 8, 24);
  layout.colorSpaceType = kProfileEmbedded;
  layout.pixels = packRows(8, 8, 24, std::vector<uint32_t>(64, 0x00FF00));
  layout.profile = buildIccProfile(kSwappedRedGreen);
  layout.profile.resize(profileBytes, 0);
  return writeTempFile("padded_profile_" + std::to_string(profileBytes) + ".bmp", buildBmp(layout));
}

TEST(PaddedProfile, AsColourAndAsAlphaIsAppliedWhereItFitsAndSaidToBeTooLargeBeyond) {
  std::string white = writeTempFile("padded_profile_plain.bmp", [] {
    BmpLayout layout = bmpLayout(40, 8, 8, 24);
    layout.pixels = packRows(8, 8, 24, std::vector<uint32_t>(64, 0xFFFFFF));
    return buildBmp(layout);
  }());
  for (size_t bytes :
       {kMaxProfileBytes - 1, kMaxProfileBytes, kMaxProfileBytes + 1, size_t{1962227}, size_t{1962300},
        size_t{1962320}, size_t{2080417}, size_t{2080424}, size_t{2080456}, kColorProfileHeapLimit}) {
    std::string padded = paddedProfilePicture(bytes);
    bool applied = kAppliesColorProfiles && bytes <= kMaxProfileBytes;
    std::string expected = kAppliesColorProfiles && bytes > kMaxProfileBytes
                               ? "tumble: " + padded + ": colour profile too large, colours shown as stored\n"
                               : "";
    for (bool asColour : {true, false}) {
      Assembled texture;
      TextureBuild build;
      testing::internal::CaptureStderr();
      build.start(asColour ? padded.c_str() : white.c_str(), asColour ? white.c_str() : padded.c_str(),
                  TextureLimits{64, false}, texture);
      while (build.step()) {
      }
      std::fflush(stderr);
      std::string printed = testing::internal::GetCapturedStderr();
      std::string what = std::to_string(bytes) + (asColour ? " bytes, as colour" : " bytes, as alpha");
      EXPECT_TRUE(build.built()) << what;
      EXPECT_EQ(printed, expected) << what;
      ASSERT_EQ(texture.rgba_.size(), 64u) << what;
      // As colour its red shows; as alpha its red is the opacity.
      uint32_t pixel = texture.rgba_[0];
      int red = asColour ? static_cast<int>(pixel >> 24) : static_cast<int>(pixel & 0xFF);
      EXPECT_EQ(red, applied ? 255 : 0) << what;
    }
  }
}

#ifdef __linux__

int threadsInProcess() {
  int threads = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    threads += !entry.path().empty();
  return threads;
}

// Loaders given up in the middle of a build whose strips nobody takes: each worker,
// waiting for room in the queue, is woken and ends, leaving no thread behind.
TEST(TextureLoader, DestroyedMidBuildLeavesNoThread) {
  BmpLayout layout = bmpLayout(40, 1024, 1024, 24);
  layout.pixels = packRows(1024, 1024, 24, std::vector<uint32_t>(1024 * 1024, 0x336699));
  std::string path = writeTempFile("loader_destroyed.bmp", buildBmp(layout));
  int before = threadsInProcess();
  for (int i = 0; i < 5; i++) {
    TextureLoader loader;
    loader.start(path.c_str(), nullptr, TextureLimits{4096, false});
    // Until the worker waits for room: a 4 MiB texture, strips for 1 MiB of it queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (threadsInProcess() > before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(threadsInProcess(), before);
}

#endif  // __linux__

}  // namespace
