// texture_size_test.cpp: the texture size chosen from the GL's and the screen's facts, without a
// GL: limits read from version and extension strings, the fitted size, and the
// step down while the proxy refuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "texture/texture_size.h"

namespace {

// Tests how a texture size is settled, as tables of named cases run through parameterized
// fixtures. The steps build on each other: limits are read from GL strings, may be lowered to suit
// the screen, then bound the fitted size, which is halved while a proxy callback refuses it. Each
// step is called directly with plain values, and a lambda plays the proxy. Rows are filled by
// position, so a field moved in a case struct changes the meaning of its rows.
struct LimitsCase {
  std::string name;
  const char* version;
  const char* extensions;
  bool powerOfTwoOnly;
};

class ReadsLimits : public testing::TestWithParam<LimitsCase> {};

TEST_P(ReadsLimits, PowerOfTwoOnlyBelowTwoWithoutTheExtension) {
  const LimitsCase& c = GetParam();
  // The size passed in must come back unchanged; the two strings decide only the power-of-two
  // flag.
  TextureLimits limits = textureLimitsFrom(16384, c.version, c.extensions);
  EXPECT_EQ(limits.maxSize, 16384);
  EXPECT_EQ(limits.powerOfTwoOnly, c.powerOfTwoOnly);
}

// The major version has to be read as a whole number: "10.1" counts as ten, not one, and the 22
// later in "1.5 Mesa 22.3.6" must not count. From version 2 on, a null extension list does no
// harm, while null for both strings gives the stricter answer. The last argument names each test
// after its row, so names must be unique and hold only characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    TextureSize, ReadsLimits,
    testing::ValuesIn(std::vector<LimitsCase>{
        {"Modern", "4.5 (Compatibility Profile) Mesa 22.3.6", "GL_EXT_abgr", false},
        {"TwoZero", "2.0", "", false},
        {"TwoDigitMajor", "10.1 Vendor", nullptr, false},
        {"OldWithExtensionLast", "1.5 Mesa 22.3.6", "GL_EXT_abgr GL_ARB_texture_non_power_of_two", false},
        {"OldWithExtensionFirst", "1.4", "GL_ARB_texture_non_power_of_two GL_EXT_abgr", false},
        {"OldWithout", "1.5 Mesa 22.3.6", "GL_EXT_abgr GL_EXT_bgra", true},
        // A longer name that starts with the extension's is not the extension.
        {"OldWithLongerName", "1.1", "GL_ARB_texture_non_power_of_two_x GL_EXT_abgr", true},
        {"NoStrings", nullptr, nullptr, true},
    }),
    [](const testing::TestParamInfo<LimitsCase>& info) { return info.param.name; });

struct FitCase {
  std::string name;
  int width, height;
  TextureLimits limits;
  TextureSize fitted;
};

class FitsSize : public testing::TestWithParam<FitCase> {};

// Both sides are compared because the fit scales them together: 20000x15000 under a limit of 8192
// becomes 8192 wide and 15000 * 8192 / 20000 = 6144 high.
TEST_P(FitsSize, LargestTheGlTakes) {
  const FitCase& c = GetParam();
  TextureSize size = fitTextureSize(c.width, c.height, c.limits);
  EXPECT_EQ(size.width, c.fitted.width);
  EXPECT_EQ(size.height, c.fitted.height);
}

constexpr TextureLimits kAnySides{16384, false};
constexpr TextureLimits kPowersOfTwo{16384, true};

// Without the power-of-two rule, the longer side drops to the limit and the other is rounded, but
// never below 1: 3 * 16384 / 32768 = 1.5 gives 2, and 2 * 64 / 32768 gives 1 rather than 0. With
// the rule, each side first goes down to a power of two, then both are halved until they fit:
// 32768x1000 becomes 32768x512, then 16384x256.
INSTANTIATE_TEST_SUITE_P(TextureSize, FitsSize,
                         testing::ValuesIn(std::vector<FitCase>{
                             {"FitsAsItIs", 100, 60, kAnySides, {100, 60}},
                             {"AtTheLimit", 16384, 16384, kAnySides, {16384, 16384}},
                             // 64 * 16384 / 20000 = 52.4: the ratio kept to the nearest pixel.
                             {"TooWide", 20000, 64, kAnySides, {16384, 52}},
                             {"TooTall", 64, 20000, kAnySides, {52, 16384}},
                             {"TooLargeBothWays", 20000, 15000, {8192, false}, {8192, 6144}},
                             {"HalfRoundsUp", 32768, 3, kAnySides, {16384, 2}},
                             {"OnePixelSideStaysOne", 30000, 1, kAnySides, {16384, 1}},
                             {"ThinSideNeverVanishes", 32768, 2, {64, false}, {64, 1}},
                             {"PowersOfTwoKept", 256, 1024, kPowersOfTwo, {256, 1024}},
                             {"EachSideDownToAPowerOfTwo", 100, 60, kPowersOfTwo, {64, 32}},
                             {"JustBelowAPowerOfTwo", 1023, 600, kPowersOfTwo, {512, 512}},
                             {"OnePixel", 1, 1, kPowersOfTwo, {1, 1}},
                             // Halving both together keeps the power-of-two sides' ratio.
                             {"PowersOfTwoAndTooWide", 20000, 64, kPowersOfTwo, {16384, 64}},
                             {"PowersOfTwoHalvedTogether", 32768, 1000, kPowersOfTwo, {16384, 256}},
                             {"PowersOfTwoThinSideStaysOne", 32768, 3, {64, true}, {64, 1}},
                         }),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

// The sizes in asked are the exact sequence of proxy queries expected, and chosen is the result,
// which need not have been queried.
struct ChooseCase {
  std::string name;
  int width, height;
  TextureLimits limits;
  int largestTaken;  // the pretend proxy takes sides up to this
  std::vector<std::pair<int, int>> asked;
  std::pair<int, int> chosen;
};

class ChoosesSize : public testing::TestWithParam<ChooseCase> {};

TEST_P(ChoosesSize, StepsDownWhileTheProxyRefuses) {
  const ChooseCase& c = GetParam();
  std::vector<std::pair<int, int>> asked;
  // The lambda records each query before answering, so refused sizes are listed too. Its limit is
  // separate from c.limits, which lets the proxy refuse a size that the GL limit allows.
  TextureSize size = chooseTextureSize(c.width, c.height, c.limits, [&](int width, int height) {
    asked.emplace_back(width, height);
    return width <= c.largestTaken && height <= c.largestTaken;
  });
  // Comparing the whole list catches a repeated, skipped or needless query even when the final
  // size is right.
  EXPECT_EQ(asked, c.asked);
  EXPECT_EQ(std::make_pair(size.width, size.height), c.chosen);
}

// The first query is the already fitted size, and each refusal halves both sides: 16384x100, then
// 8192x50, then 4096x25. In the power-of-two row, 1000x600 is first asked as 512x512.
INSTANTIATE_TEST_SUITE_P(
    TextureSize, ChoosesSize,
    testing::ValuesIn(std::vector<ChooseCase>{
        {"TakenAtOnce", 1024, 1024, kAnySides, 16384, {{1024, 1024}}, {1024, 1024}},
        {"TooLargeTakenOnceFitted", 20000, 64, kAnySides, 16384, {{16384, 52}}, {16384, 52}},
        // GL_MAX_TEXTURE_SIZE promised more than the proxy takes at this format.
        {"RefusedOnceThenHalved", 16384, 8192, kAnySides, 8192, {{16384, 8192}, {8192, 4096}}, {8192, 4096}},
        {"RefusedTwice", 16384, 100, kAnySides, 4096, {{16384, 100}, {8192, 50}, {4096, 25}}, {4096, 25}},
        {"PowersOfTwoRefused", 1000, 600, kPowersOfTwo, 256, {{512, 512}, {256, 256}}, {256, 256}},
        // A GL that refuses everything gets 1x1 after asking; 1x1 itself is not asked.
        {"NeverTaken", 4, 2, kAnySides, 0, {{4, 2}, {2, 1}}, {1, 1}},
    }),
    [](const testing::TestParamInfo<ChooseCase>& info) { return info.param.name; });

// A screenSide of 0 stands for an unknown screen and leaves the GL limit as it is.
struct ScreenCase {
  std::string name;
  int screenSide;  // the shorter side
  int glMaxSize;
  int maxSize;
};

class LimitsToScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(LimitsToScreen, SmallestPowerOfTwoAtOrAboveTheShorterSide) {
  const ScreenCase& c = GetParam();
  // The flag goes in as true and must survive, since only the maximum size is to change.
  TextureLimits limits = limitToScreen({c.glMaxSize, true}, c.screenSide);
  EXPECT_EQ(limits.maxSize, c.maxSize);
  EXPECT_TRUE(limits.powerOfTwoOnly);
}

// The side is rounded up to a power of two and then capped by the GL limit: 2160 gives 4096, but
// 2048 where the GL takes no more. The huge screen guards the rounding against overflow, because
// the next power of two above 2000000000 is 2^31, which does not fit in a 32-bit int.
INSTANTIATE_TEST_SUITE_P(TextureSize, LimitsToScreen,
                         testing::ValuesIn(std::vector<ScreenCase>{
                             {"Sxga", 1024, 16384, 1024},
                             {"FourK", 2160, 16384, 4096},
                             {"TwoFourKSideBySide", 2160, 16384, 4096},
                             {"ExactlyAPowerOfTwo", 2048, 16384, 2048},
                             {"OnePastAPowerOfTwo", 1025, 16384, 2048},
                             {"GlSmallerThanTheScreen", 2160, 2048, 2048},
                             {"OnePixelScreen", 1, 16384, 1},
                             {"ScreenNotKnown", 0, 16384, 16384},
                             {"HugeScreen", 2000000000, 16384, 16384},
                         }),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

}  // namespace
