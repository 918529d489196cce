// pixel_convert_test.cpp: the shuffling and summing loops for every count
// around the vector widths, into buffers of exactly the size they may touch.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "texture/box_filter.h"
#include "texture/pixel_convert.h"
#include "texture/pixel_paths.h"

namespace {

// Several steps of 16, 32 and 64 pixels, with every remainder.
constexpr size_t kMaxCount = 4 * 64 + 6;

// The i >> 3 term keeps the bytes from repeating every 256: the byte at i + 256 is 32 more (modulo
// 256) than the one at i, so a path that reads a whole stretch too early or too late gives
// different output. The seed shifts the entire sequence by 101 per step.
std::vector<unsigned char> varied(size_t bytes, unsigned seed) {
  std::vector<unsigned char> out(bytes);
  for (size_t i = 0; i < bytes; i++) out[i] = static_cast<unsigned char>(i * 37 + seed * 101 + (i >> 3));
  return out;
}

TEST(PixelRuns, ComposeTakesColourAndTheRedOfAlpha) {
  for (size_t count = 0; count <= kMaxCount; count++) {
    // The two seeds make rgb and alpha differ by 101 at every index, so mixing up the inputs
    // shows. Within an alpha pixel the three bytes differ too, which proves that the first one is
    // taken. Count 0 stays in the loop: an empty run must be accepted.
    std::vector<unsigned char> rgb = varied(count * 3, 2), alpha = varied(count * 3, 3);
    std::unique_ptr<unsigned char[]> rgba(new unsigned char[count * 4]);
    std::unique_ptr<unsigned char[]> opaque(new unsigned char[count * 4]);
    composeRun(rgb.data(), alpha.data(), rgba.get(), count);
    composeOpaqueRun(rgb.data(), opaque.get(), count);
    for (size_t i = 0; i < count; i++) {
      for (int c = 0; c < 3; c++) {
        ASSERT_EQ(rgba[i * 4 + c], rgb[i * 3 + c]) << "count " << count << " pixel " << i;
        ASSERT_EQ(opaque[i * 4 + c], rgb[i * 3 + c]) << "count " << count << " pixel " << i;
      }
      ASSERT_EQ(rgba[i * 4 + 3], alpha[i * 3]) << "count " << count << " pixel " << i;
      ASSERT_EQ(opaque[i * 4 + 3], 255) << "count " << count << " pixel " << i;
    }
  }
}

// Output lands at every offset 0..3 of a buffer, with guard bytes before
// and after the bytes the call may write.
constexpr size_t kMaxOffset = 3;
// Counted in elements of the block it pads: 16 bytes behind an Output, but 16 sums, or 32 bytes,
// behind a PlacedSums.
constexpr size_t kTail = 16;
// Serves twice: around the writable bytes it reveals stray stores, and inside them it marks the
// pixels that a vector path must leave unwritten.
constexpr unsigned char kGuard = 0xA5;

// One output block per call under test. It is filled with kGuard before the call, so afterwards
// each byte that still holds kGuard counts as untouched.
struct Output {
  Output(size_t offset, size_t bytes)
      : offset(offset), size(offset + bytes + kTail), buffer(new unsigned char[size]) {
    std::fill(buffer.get(), buffer.get() + size, kGuard);
  }
  unsigned char* at() { return buffer.get() + offset; }
  // Takes the number of bytes the call was allowed to write and checks everything outside them.
  // With offset 3 and 48 bytes the block is 67 long, and bytes 0 to 2 and 51 to 66 must still be
  // kGuard.
  bool guardsIntact(size_t bytes) const {
    for (size_t i = 0; i < size; i++) {
      if ((i < offset || i >= offset + bytes) && buffer[i] != kGuard) return false;
    }
    return true;
  }
  std::vector<unsigned char> bytes(size_t n) const {
    return {buffer.get() + offset, buffer.get() + offset + n};
  }
  size_t offset;
  // Must stay declared before buffer: members are initialised in declaration order, and the
  // allocation of buffer reads size.
  size_t size;
  std::unique_ptr<unsigned char[]> buffer;
};

// Input copied to an exact-size block at the given offset, so reads past its end are caught.
std::unique_ptr<unsigned char[]> placed(const std::vector<unsigned char>& bytes, size_t offset) {
  // The block ends with the last input byte, so 16 pixels of 3 bytes at offset 1 take 49 bytes.
  // The bytes before the offset stay uninitialised, and the caller has to add the offset itself,
  // since the pointer returned is the start of the block.
  std::unique_ptr<unsigned char[]> block(new unsigned char[offset + bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), block.get() + offset);
  return block;
}

// One conversion of input pixels to R,G,B (or one byte each), through each of its paths.
struct Conversion {
  const char* name;
  // Works out the right answer one pixel at a time, independently of the paths it is compared
  // with.
  std::vector<unsigned char> (*expected)(const std::vector<unsigned char>& input, size_t count);
  size_t inputBytesPerPixel;
  size_t outputBytesPerPixel;
  // Entry and portable return nothing because they must convert all count pixels, whatever the
  // remainder.
  void (*entry)(const unsigned char* input, unsigned char* rgb, size_t count);
  void (*portable)(const unsigned char* input, unsigned char* rgb, size_t count);
  // The vector paths return how many pixels they converted from the start; the pixels after those
  // are left for someone else to finish.
  size_t (*ssse3)(const unsigned char* input, unsigned char* rgb, size_t count);
  size_t (*avx2)(const unsigned char* input, unsigned char* rgb, size_t count);    // or null
  size_t (*avx512)(const unsigned char* input, unsigned char* rgb, size_t count);  // or null
};

std::vector<unsigned char> bgrExpected(const std::vector<unsigned char>& bgr, size_t count) {
  std::vector<unsigned char> rgb;
  for (size_t i = 0; i < count; i++) rgb.insert(rgb.end(), {bgr[i * 3 + 2], bgr[i * 3 + 1], bgr[i * 3]});
  return rgb;
}

// The fourth byte of each input pixel is skipped, so a path that lets it into the output fails the
// comparison.
std::vector<unsigned char> bgrxExpected(const std::vector<unsigned char>& bgrx, size_t count) {
  std::vector<unsigned char> rgb;
  for (size_t i = 0; i < count; i++) rgb.insert(rgb.end(), {bgrx[i * 4 + 2], bgrx[i * 4 + 1], bgrx[i * 4]});
  return rgb;
}

// Entry i is R,G,B = i*3, i*5+1, 255-i, and a spare byte that must never show.
const std::vector<unsigned char>& testPalette() {
  // Built on the first call and kept until the program ends, so the references and pointers handed
  // out stay valid for every conversion in the table.
  static const std::vector<unsigned char> palette = [] {
    std::vector<unsigned char> p;
    for (unsigned i = 0; i < 256; i++) {
      // The casts wrap modulo 256: entry 100 becomes 44, 245, 155. The third byte, 255 - i, is
      // different for every i, so no two entries look alike and a wrong lookup cannot pass
      // unnoticed.
      p.insert(p.end(), {static_cast<unsigned char>(i * 3), static_cast<unsigned char>(i * 5 + 1),
                         static_cast<unsigned char>(255 - i), 0xEE});
    }
    return p;
  }();
  return palette;
}

// Made from testPalette(), so paletteExpected gives the right answer for the pair lookups as well
// as for the single ones. Like the palette, the table is built once, on first use.
const uint64_t* testPairs() {
  static const std::vector<uint64_t> pairs = [] {
    std::vector<uint64_t> p(kPalettePairs);
    makePalettePairs(testPalette().data(), p.data());
    return p;
  }();
  return pairs.data();
}

std::vector<unsigned char> paletteExpected(const std::vector<unsigned char>& indices, size_t count) {
  std::vector<unsigned char> rgb;
  for (size_t i = 0; i < count; i++) {
    // Entries are 4 bytes apart but only 3 are copied: index 100 reads bytes 400 to 402 and leaves
    // out the 0xEE at 403.
    const unsigned char* entry = testPalette().data() + indices[i] * 4;
    rgb.insert(rgb.end(), entry, entry + 3);
  }
  return rgb;
}

// The channel is a template argument because Conversion holds plain function pointers, which have
// no room for an extra value. The three wrappers below fix the channel in the same way.
template <int channel>
std::vector<unsigned char> channelExpected(const std::vector<unsigned char>& pixels, size_t count) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i < count; i++) out.push_back(pixels[i * 3 + channel]);
  return out;
}

template <int channel>
void pickChannelEntry(const unsigned char* in, unsigned char* out, size_t n) {
  pickChannel(in, channel, out, n);
}

template <int channel>
void pickChannelPortable(const unsigned char* in, unsigned char* out, size_t n) {
  pixel_paths::pickChannelPortable(in, channel, out, n);
}

template <int channel>
size_t pickChannelSsse3(const unsigned char* in, unsigned char* out, size_t n) {
  return pixel_paths::pickChannelSsse3(in, channel, out, n);
}

// The palette lambdas capture nothing, which lets them convert to plain function pointers; they
// fetch their table through testPalette() or testPairs() instead. A null marks a width for which
// the conversion has no path listed, and the test skips it.
const Conversion kConversions[] = {
    {"bgrToRgb", bgrExpected, 3, 3, bgrToRgb, pixel_paths::bgrToRgbPortable, pixel_paths::bgrToRgbSsse3,
     pixel_paths::bgrToRgbAvx2, pixel_paths::bgrToRgbAvx512},
    {"bgrxToRgb", bgrxExpected, 4, 3, bgrxToRgb, pixel_paths::bgrxToRgbPortable, pixel_paths::bgrxToRgbSsse3,
     pixel_paths::bgrxToRgbAvx2, nullptr},
    {"paletteToRgb", paletteExpected, 1, 3,
     [](const unsigned char* in, unsigned char* rgb, size_t n) {
       paletteToRgb(in, testPalette().data(), rgb, n);
     },
     [](const unsigned char* in, unsigned char* rgb, size_t n) {
       pixel_paths::paletteToRgbPortable(in, testPalette().data(), rgb, n);
     },
     [](const unsigned char* in, unsigned char* rgb, size_t n) {
       return pixel_paths::paletteToRgbSsse3(in, testPalette().data(), rgb, n);
     },
     nullptr, nullptr},
    {"palettePairsToRgb", paletteExpected, 1, 3,
     [](const unsigned char* in, unsigned char* rgb, size_t n) {
       palettePairsToRgb(in, testPairs(), rgb, n);
     },
     [](const unsigned char* in, unsigned char* rgb, size_t n) {
       pixel_paths::palettePairsToRgbPortable(in, testPairs(), rgb, n);
     },
     [](const unsigned char* in, unsigned char* rgb, size_t n) {
       return pixel_paths::palettePairsToRgbSsse3(in, testPairs(), rgb, n);
     },
     nullptr, nullptr},
    {"pickChannel 0", channelExpected<0>, 3, 1, pickChannelEntry<0>, pickChannelPortable<0>,
     pickChannelSsse3<0>, nullptr, nullptr},
    {"pickChannel 1", channelExpected<1>, 3, 1, pickChannelEntry<1>, pickChannelPortable<1>,
     pickChannelSsse3<1>, nullptr, nullptr},
    {"pickChannel 2", channelExpected<2>, 3, 1, pickChannelEntry<2>, pickChannelPortable<2>,
     pickChannelSsse3<2>, nullptr, nullptr},
};

TEST(PixelRuns, EveryPathOfEachConversionGivesTheSameOutput) {
  for (const Conversion& c : kConversions) {
    for (size_t count = 0; count <= kMaxCount; count++) {
      // Seeding with the count gives each length different bytes, so a result left over from the
      // previous length would not match.
      std::vector<unsigned char> input = varied(count * c.inputBytesPerPixel, static_cast<unsigned>(count));
      std::vector<unsigned char> expected = c.expected(input, count);
      size_t outBytes = count * c.outputBytesPerPixel;
      // Input and output are shifted by the same offset, so the paths also run on addresses that
      // are not aligned to a vector.
      for (size_t offset = 0; offset <= kMaxOffset; offset++) {
        SCOPED_TRACE(testing::Message() << c.name << " count " << count << " offset " << offset);
        std::unique_ptr<unsigned char[]> in = placed(input, offset);
        Output entry(offset, outBytes), portable(offset, outBytes);
        c.entry(in.get() + offset, entry.at(), count);
        c.portable(in.get() + offset, portable.at(), count);
        EXPECT_EQ(entry.bytes(outBytes), expected);
        EXPECT_EQ(portable.bytes(outBytes), expected);
        EXPECT_TRUE(entry.guardsIntact(outBytes) && portable.guardsIntact(outBytes));
        if (pixel_paths::haveSsse3()) {
          // Whole steps of 16, and the rest left alone.
          Output vector(offset, outBytes);
          size_t done = c.ssse3(in.get() + offset, vector.at(), count);
          EXPECT_EQ(done, count / 16 * 16);
          // Count 37 at 3 output bytes per pixel gives done = 32: the first 96 bytes must be
          // converted and the remaining 15 must still be kGuard.
          std::vector<unsigned char> want(expected.begin(), expected.begin() + done * c.outputBytesPerPixel);
          want.resize(outBytes, kGuard);
          EXPECT_EQ(vector.bytes(outBytes), want);
          EXPECT_TRUE(vector.guardsIntact(outBytes));
        }
        // The null test comes first, then the processor's support: calling a path whose
        // instructions the processor lacks would end the whole test run.
        if (c.avx2 && pixel_paths::haveAvx2()) {
          Output vector(offset, outBytes);
          size_t done = c.avx2(in.get() + offset, vector.at(), count);
          // The exact number done is left open here, only the remainder is bounded. The
          // subtraction is unsigned, so a path that claims more than count pixels wraps to a huge
          // value and fails as well.
          EXPECT_LT(count - done, pixel_paths::kAvx2Leaves);
          std::vector<unsigned char> want(expected.begin(), expected.begin() + done * c.outputBytesPerPixel);
          want.resize(outBytes, kGuard);
          EXPECT_EQ(vector.bytes(outBytes), want);
          EXPECT_TRUE(vector.guardsIntact(outBytes));
        }
        if (c.avx512 && pixel_paths::haveAvx512()) {
          Output vector(offset, outBytes);
          size_t done = c.avx512(in.get() + offset, vector.at(), count);
          EXPECT_LT(count - done, pixel_paths::kAvx512Leaves);
          std::vector<unsigned char> want(expected.begin(), expected.begin() + done * c.outputBytesPerPixel);
          want.resize(outBytes, kGuard);
          EXPECT_EQ(vector.bytes(outBytes), want);
          EXPECT_TRUE(vector.guardsIntact(outBytes));
        }
      }
    }
  }
}

// In place, each path must read every byte before a store overwrites it.
TEST(PixelRuns, BgrToRgbInPlaceGivesTheSameRgb) {
  using Path = size_t (*)(const unsigned char*, unsigned char*, size_t);
  // The first two wrappers return n, since those functions convert everything, so that all five
  // fit one signature. A path this processor cannot run is null and skipped. The trace prints the
  // index: 0 is the entry, 1 portable, then SSSE3, AVX2 and AVX-512.
  const Path paths[] = {
      [](const unsigned char* in, unsigned char* out, size_t n) {
        bgrToRgb(in, out, n);
        return n;
      },
      [](const unsigned char* in, unsigned char* out, size_t n) {
        pixel_paths::bgrToRgbPortable(in, out, n);
        return n;
      },
      pixel_paths::haveSsse3() ? pixel_paths::bgrToRgbSsse3 : nullptr,
      pixel_paths::haveAvx2() ? pixel_paths::bgrToRgbAvx2 : nullptr,
      pixel_paths::haveAvx512() ? pixel_paths::bgrToRgbAvx512 : nullptr,
  };
  for (size_t count = 0; count <= kMaxCount; count++) {
    std::vector<unsigned char> before = varied(count * 3, static_cast<unsigned>(count));
    std::vector<unsigned char> expected = bgrExpected(before, count);
    for (size_t p = 0; p < sizeof paths / sizeof paths[0]; p++) {
      if (!paths[p]) continue;
      SCOPED_TRACE(testing::Message() << "path " << p << " count " << count);
      std::unique_ptr<unsigned char[]> pixels = placed(before, 0);
      size_t done = paths[p](pixels.get(), pixels.get(), count);
      std::vector<unsigned char> want(expected.begin(), expected.begin() + done * 3);
      // What a path leaves undone must still be the original B,G,R, not guard bytes, because input
      // and output are the same block. If 16 of 20 pixels are done, 48 converted bytes are
      // followed by the last 12 input bytes.
      want.insert(want.end(), before.begin() + done * 3, before.end());
      EXPECT_EQ(std::vector<unsigned char>(pixels.get(), pixels.get() + count * 3), want);
    }
  }
}

// Sums for the filter: varied, some about to wrap, and a guard after the
// ones a call may change.
constexpr uint16_t kSumGuard = 0xA5A5;

std::vector<uint16_t> variedSums(size_t count, unsigned seed) {
  std::vector<uint16_t> sums(count);
  // Gives 64836 to 65535, so adding a byte or another such sum can pass 65535; every third one is
  // then replaced by a small value. With count 3 and seed 2 the sums are 2, 65176 and 64879.
  for (size_t i = 0; i < count; i++) sums[i] = static_cast<uint16_t>(65535 - (i * 997 + seed * 31) % 700);
  for (size_t i = 0; i < count; i += 3) sums[i] = static_cast<uint16_t>(i * 41 + seed);
  return sums;
}

// sums placed at the given offset (in sums) of a block, guards before and after.
struct PlacedSums {
  // Holds input and output at once, because the functions under test update the sums in place. The
  // fill has to come before the copy, or it would wipe out the sums.
  PlacedSums(const std::vector<uint16_t>& sums, size_t offset)
      : offset(offset), block(offset + sums.size() + kTail) {
    std::fill(block.begin(), block.end(), kSumGuard);
    std::copy(sums.begin(), sums.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  uint16_t* at() { return block.data() + offset; }
  std::vector<uint16_t> sums(size_t n) const {
    return {block.begin() + static_cast<std::ptrdiff_t>(offset),
            block.begin() + static_cast<std::ptrdiff_t>(offset + n)};
  }
  bool guardsIntact(size_t n) const {
    for (size_t i = 0; i < block.size(); i++) {
      if ((i < offset || i >= offset + n) && block[i] != kSumGuard) return false;
    }
    return true;
  }
  size_t offset;
  std::vector<uint16_t> block;
};

TEST(PixelRuns, AddBytesGivesTheSameSumsOnEveryPath) {
  for (size_t count = 0; count <= kMaxCount; count++) {
    std::vector<unsigned char> bytes = varied(count, static_cast<unsigned>(count));
    std::vector<uint16_t> before = variedSums(count, static_cast<unsigned>(count));
    std::vector<uint16_t> expected(count);
    // The cast keeps the low 16 bits, so every path has to wrap and not saturate: 65400 + 200
    // becomes 64.
    for (size_t i = 0; i < count; i++) expected[i] = static_cast<uint16_t>(before[i] + bytes[i]);
    for (size_t offset = 0; offset <= kMaxOffset; offset++) {
      SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset);
      std::unique_ptr<unsigned char[]> in = placed(bytes, offset);
      PlacedSums entry(before, offset), portable(before, offset);
      addBytes(in.get() + offset, entry.at(), count);
      pixel_paths::addBytesPortable(in.get() + offset, portable.at(), count);
      EXPECT_EQ(entry.sums(count), expected);
      EXPECT_EQ(portable.sums(count), expected);
      EXPECT_TRUE(entry.guardsIntact(count) && portable.guardsIntact(count));
      if (pixel_paths::haveAvx2()) {
        PlacedSums vector(before, offset);
        size_t done = pixel_paths::addBytesAvx2(in.get() + offset, vector.at(), count);
        EXPECT_LT(count - done, pixel_paths::kAvx2Leaves);
        std::vector<uint16_t> want(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(done));
        // The sums past done must keep their old values, so that whoever finishes the run adds
        // each byte exactly once.
        want.insert(want.end(), before.begin() + static_cast<std::ptrdiff_t>(done), before.end());
        EXPECT_EQ(vector.sums(count), want);
        EXPECT_TRUE(vector.guardsIntact(count));
      }
    }
  }
}

// Distances shorter than a vector, as long and longer, and whole pixels of 3.
TEST(PixelRuns, AddAheadAddsTheSumsAsTheyWereOnEveryPath) {
  for (size_t distance : {1, 2, 3, 4, 6, 8, 12, 15, 16, 17, 24, 48}) {
    for (size_t count = 0; count <= kMaxCount; count++) {
      // The last step reads the sum at count - 1 + distance, so the block needs distance more sums
      // than are changed.
      std::vector<uint16_t> before = variedSums(count + distance, static_cast<unsigned>(count + distance));
      std::vector<uint16_t> expected = before;
      // Reads only from before, never from sums already updated. With 1, 2, 3, a count of 2 and a
      // distance of 1 the result is 3, 5, 3.
      for (size_t i = 0; i < count; i++)
        expected[i] = static_cast<uint16_t>(before[i] + before[i + distance]);
      for (size_t offset = 0; offset <= kMaxOffset; offset++) {
        SCOPED_TRACE(testing::Message()
                     << "distance " << distance << " count " << count << " offset " << offset);
        // Comparing all of them, not just count, also proves that the sums which are only read
        // ahead stay unchanged.
        size_t all = count + distance;
        PlacedSums entry(before, offset), portable(before, offset);
        addAhead(entry.at(), count, distance);
        pixel_paths::addAheadPortable(portable.at(), count, distance);
        EXPECT_EQ(entry.sums(all), expected);
        EXPECT_EQ(portable.sums(all), expected);
        EXPECT_TRUE(entry.guardsIntact(all) && portable.guardsIntact(all));
        if (pixel_paths::haveAvx2()) {
          PlacedSums vector(before, offset);
          size_t done = pixel_paths::addAheadAvx2(vector.at(), count, distance);
          EXPECT_LT(count - done, pixel_paths::kAvx2Leaves);
          // Starting from before covers both kinds of untouched sums: those the path left undone
          // and the distance ones behind them.
          std::vector<uint16_t> want = before;
          std::copy(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(done), want.begin());
          EXPECT_EQ(vector.sums(all), want);
          EXPECT_TRUE(vector.guardsIntact(all));
        }
      }
    }
  }
}

TEST(PixelRuns, PaletteToRgbReachesEveryEntry) {
  std::vector<unsigned char> indices(256);
  // Counting down uses each of the 256 entries once and keeps the index different from its
  // position, so a path that returned entries in order would fail.
  for (size_t i = 0; i < indices.size(); i++) indices[i] = static_cast<unsigned char>(255 - i);
  std::vector<unsigned char> rgb(indices.size() * 3);
  paletteToRgb(indices.data(), testPalette().data(), rgb.data(), indices.size());
  EXPECT_EQ(rgb, paletteExpected(indices, indices.size()));
  // Every pair: each index after each other one.
  std::vector<unsigned char> pairIndices;
  // Each pair starts at an even position, 2 * (first * 256 + second), so (1, 2) sits at 516. A
  // path that takes the indices two at a time from the start therefore meets all 65536
  // combinations, equal ones included.
  for (unsigned first = 0; first < 256; first++) {
    for (unsigned second = 0; second < 256; second++)
      pairIndices.insert(pairIndices.end(),
                         {static_cast<unsigned char>(first), static_cast<unsigned char>(second)});
  }
  std::vector<unsigned char> pairRgb(pairIndices.size() * 3);
  palettePairsToRgb(pairIndices.data(), testPairs(), pairRgb.data(), pairIndices.size());
  EXPECT_EQ(pairRgb, paletteExpected(pairIndices, pairIndices.size()));
}

}  // namespace
