// box_filter_test.cpp: the area-averaging filter fed row by row, against the
// exact area mean of each output pixel computed directly, for factors that are
// powers of two (plain sums) and ones that are not (weights), with uniform rows
// among the others and rows coming top row first as well as bottom row first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "texture/box_filter.h"

namespace {

struct FilterCase {
  std::string name;
  int sourceWidth, sourceHeight, width, height;
  int tolerance;  // 0 where every weight is exact
};

// The exact mean of the source area output pixel (x, y) covers, rounded.
int areaMean(const std::vector<unsigned char>& source, const FilterCase& c, int channels, int x, int y,
             int channel) {
  double sum = 0;
  double sx = static_cast<double>(c.sourceWidth) / c.width, sy = static_cast<double>(c.sourceHeight) / c.height;
  for (int j = 0; j < c.sourceHeight; j++) {
    double down = std::max(0.0, std::min(j + 1.0, (y + 1) * sy) - std::max(double(j), y * sy));
    for (int i = 0; i < c.sourceWidth && down > 0; i++) {
      double across = std::max(0.0, std::min(i + 1.0, (x + 1) * sx) - std::max(double(i), x * sx));
      sum += down * across * source[(static_cast<size_t>(j) * c.sourceWidth + i) * channels + channel];
    }
  }
  return static_cast<int>(std::lround(sum / (sx * sy)));
}

class FiltersRows : public testing::TestWithParam<FilterCase> {};

TEST_P(FiltersRows, GivesTheAreaMean) {
  const FilterCase& c = GetParam();
  // Three channels also fed B,G,R, to be written R,G,B.
  for (int channels : {1, 3, -3}) {
    bool reversed = channels < 0;
    channels = std::abs(channels);
    for (bool topRowFirst : {false, true}) {
      SCOPED_TRACE(std::to_string(channels) + " channels" + (topRowFirst ? ", top row first" : "") +
                   (reversed ? ", reversed" : ""));
      size_t rowBytes = static_cast<size_t>(c.sourceWidth) * channels;
      std::vector<unsigned char> source(rowBytes * c.sourceHeight);
      for (size_t i = 0; i < source.size(); i++) source[i] = static_cast<unsigned char>(i * 37 + i / 7);
      // Every third row uniform, fed as such.
      for (int y = 0; y < c.sourceHeight; y += 3) std::fill_n(&source[y * rowBytes], rowBytes, y * 11 % 256);
      std::vector<unsigned char> out(static_cast<size_t>(c.width) * c.height * 4, 0xEE);
      BoxFilter filter;
      // Each output row asked for once, in the rows' order.
      std::vector<int> asked;
      ASSERT_TRUE(filter.start(c.sourceWidth, c.sourceHeight, channels, topRowFirst, c.width, c.height,
                               [&](int y) {
                                 asked.push_back(y);
                                 return &out[static_cast<size_t>(y) * c.width * 4];
                               },
                               4, reversed));
      std::vector<unsigned char> fed = source;
      if (reversed) {
        for (size_t i = 0; i < fed.size(); i += 3) std::swap(fed[i], fed[i + 2]);
      }
      for (int k = 0; k < c.sourceHeight; k++) {
        int y = topRowFirst ? c.sourceHeight - 1 - k : k;
        if (y % 3 == 0) {
          filter.addUniformRow(static_cast<unsigned char>(y * 11 % 256));
        } else {
          filter.addRow(&fed[y * rowBytes]);
        }
      }
      ASSERT_EQ(asked.size(), static_cast<size_t>(c.height));
      for (int k = 0; k < c.height; k++) EXPECT_EQ(asked[k], topRowFirst ? c.height - 1 - k : k);
      for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
          const unsigned char* pixel = &out[(static_cast<size_t>(y) * c.width + x) * 4];
          for (int ch = 0; ch < channels; ch++)
            EXPECT_NEAR(pixel[ch], areaMean(source, c, channels, x, y, ch), c.tolerance)
                << "at " << x << "," << y << " channel " << ch;
          EXPECT_EQ(pixel[3], 0xEE) << "the fourth byte is not the filter's";
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BoxFilter, FiltersRows,
                         testing::ValuesIn(std::vector<FilterCase>{
                             {"PowersOfTwoBothWays", 32, 16, 4, 2, 0},
                             // Block sums past 16 bits: folded pairwise as far as they fit, the rest in 32.
                             {"PowersOfTwoPast16Bits", 1024, 4, 4, 1, 0},
                             {"PowersOfTwoRightAt16Bits", 128, 4, 2, 1, 0},
                             {"HalvedBothWays", 10, 6, 5, 3, 0},
                             {"PowerOfTwoDownOnly", 15, 16, 4, 4, 1},
                             {"PowerOfTwoAcrossOnly", 16, 15, 4, 4, 1},
                             {"NoWholeFactors", 17, 13, 5, 4, 1},
                             {"DownToOnePixel", 9, 7, 1, 1, 1},
                             {"Unscaled", 5, 4, 5, 4, 0},
                         }),
                         [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// Where the block sums reach and pass 16 bits, a flat picture of the largest
// value stays exactly flat.
TEST(BoxFilter, FlatStaysFlatWhateverTheSums) {
  const struct {
    int sourceWidth, sourceHeight, width, height;
  } sizes[] = {{256, 256, 1, 1}, {1024, 4, 4, 1}, {64, 64, 2, 2}, {16, 256, 16, 1}, {96, 12, 3, 1}};
  for (const auto& size : sizes) {
    for (int channels : {1, 3, 4}) {
      for (unsigned char value : {255, 1, 128}) {
        SCOPED_TRACE(testing::Message() << size.sourceWidth << "x" << size.sourceHeight << " to " << size.width
                                        << "x" << size.height << ", " << channels << " channels, value "
                                        << int{value});
        std::vector<unsigned char> row(static_cast<size_t>(size.sourceWidth) * channels, value);
        std::vector<unsigned char> out(static_cast<size_t>(size.width) * size.height * 4, 0xEE);
        BoxFilter filter;
        ASSERT_TRUE(filter.start(size.sourceWidth, size.sourceHeight, channels, false, size.width, size.height,
                                 [&](int y) { return &out[static_cast<size_t>(y) * size.width * 4]; }, 4));
        for (int y = 0; y < size.sourceHeight; y++) filter.addRow(row.data());
        for (size_t i = 0; i < out.size(); i++) {
          ASSERT_EQ(out[i], static_cast<int>(i % 4) < channels ? value : 0xEE) << "byte " << i;
        }
      }
    }
  }
}

}  // namespace
