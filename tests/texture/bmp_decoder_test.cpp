// bmp_decoder_test.cpp: the BMP decoder on small files made with the
// project's writer: one for each variant it reads, one for each refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "bmp_writer.h"
#include "texture/bmp_headers.h"
#include "texture/color_profile.h"
#include "texture/rle_rows.h"
#include "whole_picture.h"

namespace {

constexpr uint32_t kBlack = 0x000000;  // what the decoder paints where a file defines nothing

// A 3x2 picture, bottom row first; odd width so 24- and 8-bit rows need padding.
const std::vector<uint32_t> kPicture = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x808080};
const std::vector<uint32_t> kPicture4 = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};

std::vector<uint32_t> topRowFirst(const std::vector<uint32_t>& pixels, int width) {
  std::vector<uint32_t> out;
  for (size_t row = pixels.size() / width; row-- > 0;) {
    out.insert(out.end(), pixels.begin() + row * width, pixels.begin() + (row + 1) * width);
  }
  return out;
}

std::vector<uint32_t> lookUp(const std::vector<uint32_t>& palette, const std::vector<uint32_t>& indices) {
  std::vector<uint32_t> out;
  for (uint32_t index : indices) out.push_back(palette.at(index));
  return out;
}

std::vector<uint32_t> grey16() {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 16; i++) palette.push_back(0x111111 * i);
  return palette;
}

std::vector<uint32_t> palette256() {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 256; i++) palette.push_back(i << 16 | (255 - i) << 8 | ((i * 7) & 255));
  return palette;
}

BmpLayout truecolor24(uint32_t headerSize = 40) {
  BmpLayout s = bmpLayout(headerSize, 3, 2, 24);
  s.pixels = packRows(3, 2, 24, kPicture);
  return s;
}

// A 3x2 picture of 16- or 32-bit words with the given masks.
BmpLayout bitfields(uint32_t headerSize, uint16_t bitCount, std::vector<uint32_t> masks,
                    const std::vector<uint32_t>& words, uint32_t compression = kBitfields) {
  BmpLayout s = bmpLayout(headerSize, 3, 2, bitCount, compression);
  s.masks = std::move(masks);
  s.pixels = packRows(3, 2, bitCount, words);
  return s;
}

BmpLayout paletted(uint32_t headerSize, uint16_t bitCount, std::vector<uint32_t> palette,
                   const std::vector<uint32_t>& indices, int width = 3, int height = 2) {
  BmpLayout s = bmpLayout(headerSize, width, height, bitCount);
  s.colorsUsed = headerSize >= 40 ? static_cast<uint32_t>(palette.size()) : 0;
  s.palette = std::move(palette);
  s.pixels = packRows(width, height, bitCount, indices);
  return s;
}

BmpLayout rle(uint32_t compression, int width, int height, std::vector<unsigned char> stream) {
  BmpLayout s = bmpLayout(40, width, height, compression == kRle8 ? 8 : 4, compression);
  s.palette = kPicture4;
  s.colorsUsed = 4;
  s.pixels = std::move(stream);
  return s;
}

// OS/2 2.x RLE24: compression 4 in a 64-byte header, pixels stored B, G, R.
BmpLayout rle24(int width, int height, std::vector<unsigned char> stream) {
  BmpLayout s = bmpLayout(64, width, height, 24, kJpeg);
  s.pixels = std::move(stream);
  return s;
}

// An RLE8 picture of a single colour drawn by the stream, black elsewhere.
BmpLayout rleOneColour(int width, int height, std::vector<unsigned char> stream) {
  BmpLayout s = bmpLayout(40, width, height, 8, kRle8);
  s.palette = {0xFF8000};
  s.colorsUsed = 1;
  s.pixels = std::move(stream);
  return s;
}

struct DecodeCase {
  std::string name;
  std::vector<unsigned char> file;
  int width;
  int height;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, bottom row first
};

std::vector<DecodeCase> decodeCases() {
  std::vector<DecodeCase> cases;
  auto add = [&](std::string name, const BmpLayout& s, int width, int height, std::vector<uint32_t> pixels) {
    cases.push_back({std::move(name), buildBmp(s), width, height, std::move(pixels)});
  };

  // Header sizes.
  for (uint32_t headerSize : {40u, 52u, 56u, 108u, 124u}) {
    add("Truecolor24Header" + std::to_string(headerSize), truecolor24(headerSize), 3, 2, kPicture);
  }
  add("Os2v1Truecolor24", truecolor24(12), 3, 2, kPicture);
  {
    const std::vector<uint32_t> indices = {200, 1, 255, 0, 128, 77};
    for (uint32_t headerSize : {12u, 16u, 40u, 64u, 108u, 124u}) {
      add("Paletted8Header" + std::to_string(headerSize), paletted(headerSize, 8, palette256(), indices), 3,
          2, lookUp(palette256(), indices));
    }
  }

  // Every indexed depth, including the indexed depth 2.
  {
    const std::vector<uint32_t> ones = {1, 0, 1, 0, 1, 1};
    add("Paletted1", paletted(40, 1, {0x102030, 0xF0E0D0}, ones), 3, 2, lookUp({0x102030, 0xF0E0D0}, ones));
    const std::vector<uint32_t> twos = {1, 2, 3, 3, 0, 1};
    add("Paletted2", paletted(40, 2, kPicture4, twos), 3, 2, lookUp(kPicture4, twos));
    const std::vector<uint32_t> fours = {15, 2, 9, 3, 0, 10};
    add("Paletted4", paletted(40, 4, grey16(), fours), 3, 2, lookUp(grey16(), fours));
    add("Os2v2Paletted4", paletted(64, 4, grey16(), fours), 3, 2, lookUp(grey16(), fours));
    // 1-bit rows of 33 pixels span five bytes: checks bit order across bytes.
    std::vector<uint32_t> wide(33 * 2);
    for (size_t i = 0; i < wide.size(); i++) wide[i] = (i % 3 == 0 || i == 32) ? 1 : 0;
    add("Paletted1Wide", paletted(40, 1, {0x000000, 0xFFFFFF}, wide, 33, 2), 33, 2,
        lookUp({0x000000, 0xFFFFFF}, wide));
  }

  // Row order and placement.
  {
    BmpLayout s = truecolor24();
    s.height = -2;
    s.pixels = packRows(3, 2, 24, topRowFirst(kPicture, 3));
    add("TopDown24", s, 3, 2, kPicture);
    // Unpadded rows that still need reordering.
    std::vector<uint32_t> wide(4 * 3);
    for (size_t i = 0; i < wide.size(); i++) wide[i] = static_cast<uint32_t>(i * 0x0A0B0C);
    BmpLayout unpadded = bmpLayout(40, 4, -3, 24);
    unpadded.pixels = packRows(4, 3, 24, topRowFirst(wide, 4));
    add("TopDown24Unpadded", unpadded, 4, 3, wide);
    BmpLayout bottomUp = bmpLayout(40, 4, 3, 24);
    bottomUp.pixels = packRows(4, 3, 24, wide);
    add("BottomUp24Unpadded", bottomUp, 4, 3, wide);

    const std::vector<uint32_t> indices = {1, 2, 3, 3, 0, 1};
    BmpLayout topDown8 = paletted(40, 8, kPicture4, topRowFirst(indices, 3));
    topDown8.height = -2;
    add("TopDown8", topDown8, 3, 2, lookUp(kPicture4, indices));

    BmpLayout gap = paletted(40, 8, kPicture4, indices);
    gap.gapBytes = 37;
    add("GapBeforePixels", gap, 3, 2, lookUp(kPicture4, indices));

    BmpLayout noLastPadding = truecolor24();
    noLastPadding.pixels.resize(noLastPadding.pixels.size() - 3);
    add("LastRowWithoutPadding", noLastPadding, 3, 2, kPicture);
  }

  // Palettes shorter and longer than the bit count allows.
  {
    const std::vector<uint32_t> indices = {0, 1, 2, 5, 255, 1};
    add("ShortPaletteIndicesBeyondAreBlack", paletted(40, 8, {0xAA0000, 0x00BB00}, indices), 3, 2,
        {0xAA0000, 0x00BB00, kBlack, kBlack, kBlack, 0x00BB00});
    BmpLayout os2Short = paletted(12, 8, {0xAA0000, 0x00BB00}, indices);
    add("Os2v1ShortPaletteEndsAtPixels", os2Short, 3, 2,
        {0xAA0000, 0x00BB00, kBlack, kBlack, kBlack, 0x00BB00});

    std::vector<uint32_t> big = palette256();
    for (uint32_t i = 0; i < 44; i++) big.push_back(0xFFFFFF);
    add("OversizedPalette300", paletted(40, 8, big, {0, 255, 7, 8, 9, 10}), 3, 2,
        lookUp(palette256(), {0, 255, 7, 8, 9, 10}));
    add("OversizedPaletteFor1Bit",
        paletted(40, 1, {0x102030, 0xF0E0D0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {1, 0, 1, 0, 1, 1}), 3, 2,
        lookUp({0x102030, 0xF0E0D0}, {1, 0, 1, 0, 1, 1}));
    BmpLayout truecolorWithPalette = truecolor24();
    truecolorWithPalette.palette = palette256();
    truecolorWithPalette.colorsUsed = 256;
    add("Truecolor24WithPalette", truecolorWithPalette, 3, 2, kPicture);
  }

  // Default 16- and 32-bit layouts; the spare bits are ignored.
  {
    BmpLayout s = bmpLayout(40, 3, 2, 16);
    s.pixels = packRows(3, 2, 16, {0x7C00, 0x03E0, 0x001F, 0x8000, 0xFFFF, 0x4210});
    add("Default16Is555", s, 3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x848484});
    BmpLayout s32 = bmpLayout(40, 3, 2, 32);
    s32.pixels = packRows(3, 2, 32, {0xABFF0000, 0x0000FF00, 0xFF0000FF, 0x00123456, 0x01FFFFFF, 0x80808080});
    add("Default32IsXrgb", s32, 3, 2, kPicture);
    BmpLayout v5Rgb = s32;
    v5Rgb.headerSize = 124;
    v5Rgb.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // only for bitfields
    add("V5MasksIgnoredWithoutBitfields", v5Rgb, 3, 2, kPicture);
    BmpLayout linked = truecolor24(124);
    linked.colorSpaceType = kProfileLinked;
    linked.profile = {'/', 'e', 't', 'c', '/', 'p', 'a', 's', 's', 'w', 'd', 0};
    add("V5LinkedProfileNeverOpened", linked, 3, 2, kPicture);
    BmpLayout noProfileBytes = truecolor24(124);
    noProfileBytes.colorSpaceType = kProfileEmbedded;
    add("V5EmbeddedProfileOfNoBytesIgnored", noProfileBytes, 3, 2, kPicture);
  }

  // Bitfields: masks after a 40-byte header or inside later ones, any width,
  // scaled with rounding.
  {
    add("Bitfields565",
        bitfields(40, 16, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF, 0}), 3, 2,
        {0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0xFFFFFF, 0x000000});
    // 2-3-1 bits: 1/3 -> 85, 3/7 -> 109.3 -> 109, 4/7 -> 145.7 -> 146.
    add("Bitfields231Rounded",
        bitfields(40, 16, {0x30, 0x0E, 0x01}, {0x10 | 0x06 | 0x01, 0x20 | 0x08, 0x3F, 0, 0x30, 0x0E}), 3, 2,
        {0x556DFF, 0xAA9200, 0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00});
    add("BitfieldsZeroMaskGivesZero",
        bitfields(40, 16, {0xFF00, 0x00FF, 0}, {0xFFFF, 0x1234, 0x00FF, 0, 0xFF00, 0x8080}), 3, 2,
        {0xFFFF00, 0x123400, 0x00FF00, 0x000000, 0xFF0000, 0x808000});
    // 11-11-10 bits use the whole word: 1024/2047 -> 127.56 -> 128, 512/1023 -> 127.62 -> 128.
    add("Bitfields32AllBitsUsed",
        bitfields(40, 32, {0xFFE00000, 0x001FFC00, 0x000003FF},
                  {0xFFE00000, 0x001FFC00, 0x000003FF, 0x80000000u | (1024u << 10) | 512u, 0xFFFFFFFF, 0}),
        3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFFFF, 0x000000});
    // 7-18-7 bits: 1/127 -> 2, 131072/262143 -> 127.5005 -> 128, 64/127 -> 128.504 -> 129.
    add("Bitfields7187",
        bitfields(40, 32, {0xFE000000, 0x01FFFF80, 0x0000007F},
                  {0xFE000000, 0x01FFFF80, 0x7F, 0, 0xFFFFFFFF, 0x03000040}),
        3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x028081});
    add("Header52MasksInHeader",
        bitfields(52, 32, {0x000000FF, 0x0000FF00, 0x00FF0000},
                  {0xFF, 0xFF00, 0xFF0000, 0x563412, 0xFFFFFF, 0x808080}),
        3, 2, kPicture);
    add("Header56AlphaMaskInHeader",
        bitfields(56, 32, {0xFF000000, 0x0000FF00, 0x000000FF, 0x00FF0000},
                  {0xFF000000, 0xFF00, 0xFF, 0x12003456, 0xFFFFFFFF, 0x80008080}),
        3, 2, kPicture);
    add("V4Bitfields4444",
        bitfields(108, 16, {0x0F00, 0x00F0, 0x000F, 0xF000},
                  {0xFF00, 0x00F0, 0x000F, 0x0123, 0xFFFF, 0x0888}),
        3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x112233, 0xFFFFFF, 0x888888});
    add("V5Bitfields1010102",
        bitfields(124, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                  {0x3FF00000, 0x000FFC00, 0x3FF, 0, 0xFFFFFFFF, 0x20080200}),
        3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x808080});
    // The picture's alpha is never used, so its mask may be anything.
    add("AlphaMaskOverlappingIgnored",
        bitfields(124, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x000001FF},
                  {0xFF0000, 0xFF00, 0xFF, 0x123456, 0xFFFFFF, 0x808080}),
        3, 2, kPicture);
    add("AlphaMaskNotContiguousIgnored",
        bitfields(108, 16, {0x0F00, 0x00F0, 0x000F, 0xA000},
                  {0x0F00, 0x00F0, 0x000F, 0x0123, 0xFFFF, 0x0888}),
        3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x112233, 0xFFFFFF, 0x888888});
    add("AlphaBitfieldsAfter40ByteHeader",
        bitfields(40, 32, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
                  {0xFF000000, 0x00FF0000, 0x0000FF00, 0x12345600, 0xFFFFFFFF, 0x80808000}, kAlphaBitfields),
        3, 2, kPicture);
  }

  // RLE. Index 0 (0x102030) differs from the black of undefined pixels.
  const uint32_t p0 = kPicture4[0], p1 = kPicture4[1], p2 = kPicture4[2], p3 = kPicture4[3];
  add("Rle8AllCodes",
      rle(kRle8, 5, 4, {0x02, 0x01,                          // run of two 1s
                        0x00, 0x03, 0x02, 0x03, 0x00, 0x00,  // absolute 2 3 0, padded to 16 bits
                        0x00, 0x00,                          // end of line
                        0x00, 0x02, 0x02, 0x01,              // delta: skip row 1, resume at x=2 in row 2
                        0x03, 0x03, 0x00, 0x00,              // run of three 3s, end of line
                        0x05, 0x02,                          // run of five 2s
                        0x00, 0x01,                          // end of bitmap
                        0x05, 0x03}),                        // after the end: ignored
      5, 4, {p1,     p1,     p2, p3, p0, kBlack, kBlack, kBlack, kBlack, kBlack,
             kBlack, kBlack, p3, p3, p3, p2,     p2,     p2,     p2,     p2});
  add("Rle4AllCodes", rle(kRle4, 5, 4, {0x02, 0x11,              // run of two 1s
                                        0x00, 0x03, 0x23, 0x00,  // absolute 2 3 0
                                        0x00, 0x00,              // end of line
                                        0x00, 0x02, 0x02, 0x01,  // delta
                                        0x03, 0x33, 0x00, 0x00,  // three 3s, end of line
                                        0x05, 0x21,              // alternating 2 1 2 1 2
                                        0x00, 0x01}),
      5, 4, {p1,     p1,     p2, p3, p0, kBlack, kBlack, kBlack, kBlack, kBlack,
             kBlack, kBlack, p3, p3, p3, p2,     p1,     p2,     p1,     p2});
  add("Rle4AbsoluteOddBytesPadded",
      rle(kRle4, 5, 2, {0x00, 0x05, 0x12, 0x31, 0x20, 0x00, 0x00, 0x00, 0x05, 0x30, 0x00, 0x01}), 5, 2,
      {p1, p2, p3, p1, p2, p3, p0, p3, p0, p3});
  add("Rle8AbsoluteOddLengthPadded",
      rle(kRle8, 3, 2, {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x01}), 3, 2,
      {p1, p2, p3, p1, p1, p1});
  add("RleTruncatedKeepsWhatWasDecoded", rle(kRle8, 4, 2, {0x04, 0x01, 0x00, 0x00, 0x02, 0x02}), 4, 2,
      {p1, p1, p1, p1, p2, p2, kBlack, kBlack});
  add("RleRunPastRowEndIsClipped", rle(kRle8, 3, 2, {0x05, 0x01, 0x00, 0x00, 0x03, 0x02, 0x00, 0x01}), 3, 2,
      {p1, p1, p1, p2, p2, p2});
  add("RleAbsolutePastRowEndIsClipped",
      rle(kRle8, 2, 2, {0x00, 0x04, 0x01, 0x02, 0x03, 0x01, 0x00, 0x00, 0x02, 0x03, 0x00, 0x01}), 2, 2,
      {p1, p2, p3, p3});
  add("RleDeltaOutOfPictureStops",
      rle(kRle8, 2, 2, {0x02, 0x01, 0x00, 0x02, 0x05, 0x05, 0x02, 0x03, 0x00, 0x01}), 2, 2,
      {p1, p1, kBlack, kBlack});
  // Streams that paint few or no pixels of a big picture: the rest is black.
  {
    std::vector<uint32_t> blank(1024 * 1024, kBlack);
    add("Rle8OnlyEndOfBitmap1024", rleOneColour(1024, 1024, {0x00, 0x01}), 1024, 1024, blank);
    add("Rle4Blank", rle(kRle4, 300, 200, {0x00, 0x01}), 300, 200, std::vector<uint32_t>(300 * 200, kBlack));
    // A 512x512 sprite whose 16 drawn rows, 8 pixels wide, follow a delta.
    std::vector<unsigned char> stream = {0x00, 0x02, 100, 200};
    for (int row = 0; row < 16; row++) {
      stream.insert(stream.end(), {0x08, 0x00});                                    // eight of index 0
      if (row < 15) stream.insert(stream.end(), {0x00, 0x00, 0x00, 0x02, 100, 0});  // next row, x=100
    }
    stream.insert(stream.end(), {0x00, 0x01});
    std::vector<uint32_t> sprite(512 * 512, kBlack);
    for (int row = 0; row < 16; row++) {
      for (int x = 0; x < 8; x++) sprite[(200 + row) * 512 + 100 + x] = 0xFF8000;
    }
    add("Rle8SpriteAfterDelta512", rleOneColour(512, 512, stream), 512, 512, sprite);
  }
  // RLE24: runs of 3-byte colours, absolute runs padded to 16 bits.
  add("Rle24AllCodes",
      rle24(4, 3, {0x02, 0x30, 0x20, 0x10,                          // two of 0x102030
                   0x00, 0x03, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,  // absolute: three pixels,
                   0x07, 0x08, 0x09, 0x00,                          //   9 bytes, padded to 10
                   0x00, 0x00,                                      // end of line
                   0x00, 0x02, 0x02, 0x00,                          // delta to x=2
                   0x02, 0xFF, 0xFF, 0xFF,                          // two white
                   0x00, 0x00,                                      // end of line
                   0x05, 0x00, 0x00, 0xFF,                          // five red, clipped to 4
                   0x00, 0x01}),
      4, 3,
      {0x102030, 0x102030, 0x030201, 0x060504, kBlack, kBlack, 0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFF0000,
       0xFF0000, 0xFF0000});
  add("Rle24TruncatedRunStops", rle24(2, 1, {0x01, 0x00, 0x00, 0xFF, 0x01, 0x00}), 2, 1, {0xFF0000, kBlack});
  add("RleDeltaRightWithinRow",
      rle(kRle4, 4, 1, {0x01, 0x10, 0x00, 0x02, 0x02, 0x00, 0x01, 0x30, 0x00, 0x01}), 4, 1,
      {p1, kBlack, kBlack, p3});

  // 8- and 32-bit rows of widths around the 16-pixel vector step, so that
  // whole steps, the pixels left after them, and rows shorter than a step
  // all occur. The spare byte of 32-bit pixels holds junk that must not show.
  for (int width : {1, 15, 16, 17, 33}) {
    const int height = 3;
    std::vector<uint32_t> picture, indices, xrgb, xbgr;
    for (int i = 0; i < width * height; i++) {
      uint32_t rgb = static_cast<uint32_t>(i + 1) * 2654435761u >> 8;
      uint32_t junk = static_cast<uint32_t>(i * 29 + 7) << 24;
      picture.push_back(rgb);
      xrgb.push_back(junk | rgb);
      xbgr.push_back(junk | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16);
      indices.push_back(static_cast<uint32_t>(i * 37 + width) & 255);
    }
    std::string w = std::to_string(width);
    add("Paletted8Width" + w, paletted(40, 8, palette256(), indices, width, height), width, height,
        lookUp(palette256(), indices));
    BmpLayout plain = bmpLayout(40, width, height, 32);
    plain.pixels = packRows(width, height, 32, xrgb);
    add("Default32Width" + w, plain, width, height, picture);
    BmpLayout topDown = bmpLayout(40, width, -height, 32);
    topDown.pixels = packRows(width, height, 32, topRowFirst(xrgb, width));
    add("TopDown32Width" + w, topDown, width, height, picture);
    BmpLayout masked = bmpLayout(40, width, height, 32, kBitfields);
    masked.masks = {0xFF0000, 0xFF00, 0xFF};
    masked.pixels = plain.pixels;
    add("Bitfields32XrgbWidth" + w, masked, width, height, picture);
    BmpLayout withAlpha = bmpLayout(124, width, height, 32, kBitfields);
    withAlpha.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    withAlpha.pixels = plain.pixels;
    add("Bitfields32ArgbWidth" + w, withAlpha, width, height, picture);
    BmpLayout swapped = bmpLayout(40, width, height, 32, kBitfields);
    swapped.masks = {0xFF, 0xFF00, 0xFF0000};
    swapped.pixels = packRows(width, height, 32, xbgr);
    add("Bitfields32XbgrWidth" + w, swapped, width, height, picture);
  }

  // Bigger pictures, so rows pass through the bounce buffer in several chunks.
  {
    const int width = 1001, height = 150;
    std::vector<uint32_t> truecolor(width * height), indices(width * height);
    for (int i = 0; i < width * height; i++) {
      truecolor[i] = static_cast<uint32_t>(i) * 2654435761u & 0xFFFFFF;
      indices[i] = static_cast<uint32_t>(i * 7 + i / width) & 255;
    }
    BmpLayout s = bmpLayout(40, width, -height, 24);
    s.pixels = packRows(width, height, 24, topRowFirst(truecolor, width));
    add("ManyChunksTopDown24", s, width, height, truecolor);
    add("ManyChunks8", paletted(40, 8, palette256(), indices, width, height), width, height,
        lookUp(palette256(), indices));
  }
  {
    // Enough 8-bit pixels to go through the table of index pairs, in rows of
    // odd width: a pixel left over at each row's end, and padding after it.
    const int width = 1025, height = 512;
    std::vector<uint32_t> indices(width * height);
    for (int i = 0; i < width * height; i++) indices[i] = static_cast<uint32_t>(i) * 2654435761u >> 24;
    add("PairTable8OddWidth", paletted(40, 8, palette256(), indices, width, height), width, height,
        lookUp(palette256(), indices));
    BmpLayout topDown = paletted(40, 8, palette256(), topRowFirst(indices, width), width, height);
    topDown.height = -height;
    add("PairTable8TopDown", topDown, width, height, lookUp(palette256(), indices));
  }
  return cases;
}

struct RefuseCase {
  std::string name;
  std::vector<unsigned char> file;
  const char* reason;
};

std::vector<RefuseCase> refuseCases() {
  std::vector<RefuseCase> cases;
  auto add = [&](std::string name, const BmpLayout& s, const char* reason) {
    cases.push_back({std::move(name), buildBmp(s), reason});
  };
  auto withHeader = [](uint32_t headerSize, uint32_t compression, uint16_t bitCount) {
    BmpLayout s = truecolor24(headerSize);
    s.compression = compression;
    s.bitCount = bitCount;
    return s;
  };

  add("EmbeddedJpeg", withHeader(124, kJpeg, 0), "embedded JPEG is not supported");
  add("EmbeddedPng", withHeader(40, kPng, 0), "embedded PNG is not supported");
  add("Os2Huffman1D", withHeader(64, 3, 1), "Huffman 1D compression is not supported");
  add("Rle24With8Bits", withHeader(64, kJpeg, 8), "bit count does not suit the compression");
  add("UnknownCompression7", withHeader(40, 7, 24), "unknown compression");
  add("UnknownCompressionHuge", withHeader(40, 0x32776F6E, 24), "unknown compression");
  add("AlphaBitfieldsInOs2Header", withHeader(64, kAlphaBitfields, 32), "unknown compression");

  for (uint16_t bitCount : {0, 3, 12, 48, 64, 30000}) {
    add("BitCount" + std::to_string(bitCount), withHeader(40, kRgb, bitCount), "unsupported bit count");
  }
  add("Rle8With4Bits", withHeader(40, kRle8, 4), "bit count does not suit the compression");
  add("Rle4With8Bits", withHeader(40, kRle4, 8), "bit count does not suit the compression");
  add("BitfieldsWith24Bits", withHeader(40, kBitfields, 24), "bit count does not suit the compression");
  add("BitfieldsWith8Bits", withHeader(40, kBitfields, 8), "bit count does not suit the compression");

  for (uint16_t planes : {0, 2}) {
    BmpLayout s = truecolor24();
    s.planes = planes;
    add("Planes" + std::to_string(planes), s, "bad number of planes");
  }

  const struct {
    const char* name;
    int32_t width, height;
  } badSizes[] = {{"ZeroWidth", 0, 2},
                  {"ZeroHeight", 3, 0},
                  {"NegativeWidth", -3, 2},
                  {"WidthOver32768", 32769, 1},
                  {"HeightOver32768", 1, 32769},
                  {"TopDownHeightOver32768", 1, -32769},
                  {"MostNegativeHeight", 1, INT32_MIN}};
  for (const auto& size : badSizes) {
    BmpLayout s = truecolor24();
    s.width = size.width;
    s.height = size.height;
    add(size.name, s, "width or height out of range");
  }
  {
    BmpLayout os2 = truecolor24(12);
    os2.width = 0;
    add("Os2v1ZeroWidth", os2, "width or height out of range");
  }
  {
    // The classic: a 60-byte file claiming 60000x60000 pixels.
    BmpLayout s = bmpLayout(40, 60000, 60000, 24);
    s.pixels = {1, 2, 3, 4, 5, 6};
    add("Tiny60000x60000", s, "width or height out of range");
    s.width = s.height = 32768;
    add("Tiny32768x32768", s, "file too short for its pixel data");
  }
  {
    BmpLayout s = truecolor24();
    s.pixels.resize(s.pixels.size() - 4);
    add("PixelDataOneByteShort", s, "file too short for its pixel data");
    BmpLayout p = paletted(40, 1, {0, 0xFFFFFF}, {1, 0, 1, 0, 1, 1});
    p.pixels.resize(4);
    add("PixelDataMissingARow", p, "file too short for its pixel data");
  }
  {
    BmpLayout s = truecolor24();
    s.pixelOffset = 100000;
    add("OffsetBeyondFile", s, "pixel data offset beyond the end of the file");
    s.pixelOffset = 54 + 24;  // the file's own size: no byte there
    add("OffsetAtEndOfFile", s, "pixel data offset beyond the end of the file");
    s.pixelOffset = 20;
    add("OffsetInsideHeader", s, "pixel data offset inside the headers");
    s.pixelOffset = 0;
    add("OffsetZero", s, "pixel data offset inside the headers");
    BmpLayout b = bitfields(40, 16, {0xF800, 0x07E0, 0x001F}, {0, 0, 0, 0, 0, 0});
    b.pixelOffset = 60;
    add("OffsetInsideMasks", b, "pixel data offset inside the headers");
  }
  for (uint32_t headerSize : {0u, 24u, 66u, 200u}) {
    BmpLayout s = truecolor24();
    s.headerSize = headerSize;
    add("HeaderSize" + std::to_string(headerSize), s, "unknown header size");
  }
  {
    BmpLayout rleTopDown = rle(kRle8, 3, -2, {0x03, 0x01, 0x00, 0x00, 0x03, 0x02, 0x00, 0x01});
    add("RleTopDown", rleTopDown, "top-down bitmap cannot be RLE-compressed");
  }
  add("MaskNotContiguous", bitfields(40, 16, {0xF0F0, 0x0F00, 0x000F}, {0, 0, 0, 0, 0, 0}),
      "colour mask is not contiguous");
  add("MasksOverlap", bitfields(40, 16, {0xF800, 0x0FE0, 0x001F}, {0, 0, 0, 0, 0, 0}),
      "colour masks overlap");
  add("Mask16WiderThanPixel", bitfields(40, 16, {0x1F0000, 0x07E0, 0x001F}, {0, 0, 0, 0, 0, 0}),
      "colour mask wider than the pixel");
  return cases;
}

std::vector<unsigned char> cut(std::vector<unsigned char> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// Files broken below the level of fields: cut short, or not a BMP at all.
std::vector<RefuseCase> truncatedCases() {
  std::vector<unsigned char> good = buildBmp(truecolor24());
  std::vector<unsigned char> withMasks =
      buildBmp(bitfields(40, 16, {0xF800, 0x07E0, 0x001F}, {0, 0, 0, 0, 0, 0}));
  std::vector<unsigned char> notBmp = good;
  notBmp[1] = 'A';
  return {
      {"Empty", {}, "file too short for a BMP header"},
      {"FileHeaderOnly", cut(good, 14), "file too short for a BMP header"},
      {"InfoHeaderCut", cut(good, 30), "file too short for its header"},
      {"MasksCut", cut(withMasks, 14 + 40 + 8), "file too short for its colour masks"},
      {"NotBmpMagic", notBmp, "not a BMP file"},
  };
}

// Takes the rows in place, each written straight where it belongs in one block of its
// own, and notes any rowDone that names another row than the one just written, keeping
// the picture as 0xRRGGBB, bottom row first.
class InPlaceTaker : public PictureRows {
 public:
  const char* begin(const PictureShape& shape) override {
    shape_ = shape;
    block_.assign(static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height) * 3, 0);
    return nullptr;
  }
  unsigned char* rowSpace(int y) override {
    writing_ = y;
    return &block_[static_cast<size_t>(y) * static_cast<size_t>(shape_.width) * 3];
  }
  void rowDone(int y) override {
    if (y != writing_) misnamed_++;
    order_.push_back(y);
  }
  void blackRow(int y) override { order_.push_back(y); }
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < block_.size(); i += 3)
      out.push_back(uint32_t{block_[i]} << 16 | uint32_t{block_[i + 1]} << 8 | block_[i + 2]);
    return out;
  }
  PictureShape shape_{};
  int misnamed_ = 0;
  std::vector<int> order_;

 private:
  std::vector<unsigned char> block_;
  int writing_ = -1;
};

// Takes every row offered as stored, B,G,R, and the rest through rowSpace,
// keeping the picture as 0xRRGGBB, bottom row first.
class StoredRowsTaker : public PictureRows {
 public:
  const char* begin(const PictureShape& shape) override {
    shape_ = shape;
    pixels_.assign(static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height), kBlack);
    row_.resize(static_cast<size_t>(shape.width) * 3);
    return nullptr;
  }
  unsigned char* rowSpace(int) override { return row_.data(); }
  void rowDone(int y) override { keep(y, row_.data(), 0, 2); }
  void blackRow(int) override {}
  bool storedRow(int y, const unsigned char* bgr) override {
    offered_++;
    keep(y, bgr, 2, 0);
    return true;
  }
  PictureShape shape_{};
  int offered_ = 0;
  std::vector<uint32_t> pixels_;

 private:
  void keep(int y, const unsigned char* row, int red, int blue) {
    for (int x = 0; x < shape_.width; x++, row += 3) {
      pixels_[static_cast<size_t>(y) * static_cast<size_t>(shape_.width) + static_cast<size_t>(x)] =
          uint32_t{row[red]} << 16 | uint32_t{row[1]} << 8 | row[blue];
    }
  }
  std::vector<unsigned char> row_;
};

class DecodesVariant : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesVariant, FromMemoryAndFromFile) {
  const DecodeCase& c = GetParam();
  const char* reason = "not set";
  RgbImage* image = decodeBmp(c.file.data(), c.file.size(), &reason);
  ASSERT_NE(image, nullptr) << reason;
  EXPECT_EQ(reason, nullptr);
  EXPECT_EQ(image->width, c.width);
  EXPECT_EQ(image->height, c.height);
  EXPECT_EQ(pixelsOf(*image), c.pixels);
  freeRgbImage(image);

  FileRead read = readBmpFileCapturingStderr(writeTempFile(c.name + ".bmp", c.file));
  ASSERT_NE(read.image, nullptr) << read.stderrText;
  EXPECT_EQ(read.stderrText, "");
  EXPECT_EQ(read.image->width, c.width);
  EXPECT_EQ(read.image->height, c.height);
  EXPECT_EQ(pixelsOf(*read.image), c.pixels);
  freeRgbImage(read.image);

  // A taker that keeps its rows in place gets the same picture, each row named by
  // rowDone as it was written, bottom row first.
  std::string path = writeTempFile(c.name + "-in-place.bmp", c.file);
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "from file" : "from memory");
    InPlaceTaker taker;
    ASSERT_TRUE(fromFile ? readBmpFileRows(path.c_str(), taker)
                         : decodeBmpRows(c.file.data(), c.file.size(), taker, nullptr));
    EXPECT_EQ(taker.pixels(), c.pixels);
    EXPECT_EQ(taker.misnamed_, 0);
    ASSERT_EQ(taker.order_.size(), static_cast<size_t>(c.height));
    for (int i = 0; i < c.height; i++)
      EXPECT_EQ(taker.order_[static_cast<size_t>(i)], i);
  }

  // A taker of stored rows gets the same picture, every row of it offered so where
  // the shape says so and none elsewhere.
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "stored, from file" : "stored, from memory");
    StoredRowsTaker taker;
    ASSERT_TRUE(fromFile ? readBmpFileRows(path.c_str(), taker)
                         : decodeBmpRows(c.file.data(), c.file.size(), taker, nullptr));
    EXPECT_EQ(taker.pixels_, c.pixels);
    EXPECT_EQ(taker.offered_, taker.shape_.storedBgr ? c.height : 0);
  }
}


INSTANTIATE_TEST_SUITE_P(Bmp, DecodesVariant, testing::ValuesIn(decodeCases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

class RefusesFile : public testing::TestWithParam<RefuseCase> {};

TEST_P(RefusesFile, WithItsReasonAndOneLineOnStderr) {
  const RefuseCase& c = GetParam();
  const char* reason = nullptr;
  RgbImage* image = decodeBmp(c.file.data(), c.file.size(), &reason);
  EXPECT_EQ(image, nullptr);
  freeRgbImage(image);
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, c.reason);

  std::string path = writeTempFile(c.name + ".bmp", c.file);
  FileRead read = readBmpFileCapturingStderr(path);
  EXPECT_EQ(read.image, nullptr);
  freeRgbImage(read.image);
  EXPECT_EQ(read.stderrText, "tumble: " + path + ": " + c.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Bmp, RefusesFile, testing::ValuesIn(refuseCases()),
                         [](const testing::TestParamInfo<RefuseCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Truncated, RefusesFile, testing::ValuesIn(truncatedCases()),
                         [](const testing::TestParamInfo<RefuseCase>& info) { return info.param.name; });

// Embedded colour profiles, made by the writer. The pictures use only
// primaries, white and black, which every tone curve keeps where they are,
// so what a profile does shows as which primary comes out.
struct ProfileCase {
  std::string name;
  std::vector<unsigned char> file;
  std::vector<uint32_t> withProfile;  // what a build that applies profiles shows
};

const std::vector<uint32_t> kPrimaries = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00};
// The same with red and green swapped, as stored under kSwappedRedGreen.
const std::vector<uint32_t> kStoredSwapped = {0x00FF00, 0xFF0000, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00};
const IccRgb kSwappedRedGreen = {
    {{kSrgbColorants.colorants[1][0], kSrgbColorants.colorants[1][1], kSrgbColorants.colorants[1][2]},
     {kSrgbColorants.colorants[0][0], kSrgbColorants.colorants[0][1], kSrgbColorants.colorants[0][2]},
     {kSrgbColorants.colorants[2][0], kSrgbColorants.colorants[2][1], kSrgbColorants.colorants[2][2]}},
    2.2};

BmpLayout withProfile(BmpLayout s, std::vector<unsigned char> profile) {
  s.colorSpaceType = kProfileEmbedded;
  s.profile = std::move(profile);
  return s;
}

std::vector<ProfileCase> profileCases() {
  BmpLayout truecolor = bmpLayout(124, 3, 2, 24);
  truecolor.pixels = packRows(3, 2, 24, kStoredSwapped);
  BmpLayout indexed = paletted(124, 8, kStoredSwapped, {0, 1, 2, 3, 4, 5});
  IccRgb gray = kSwappedRedGreen;
  gray.colorSpace = 0x47524159;  // 'GRAY'
  std::vector<unsigned char> cutShort = buildBmp(withProfile(truecolor, buildIccProfile(kSwappedRedGreen)));
  cutShort.resize(cutShort.size() - 1);
  return {
      {"SwappedRedGreen24", buildBmp(withProfile(truecolor, buildIccProfile(kSwappedRedGreen))), kPrimaries},
      {"SwappedRedGreenPaletted8", buildBmp(withProfile(indexed, buildIccProfile(kSwappedRedGreen))),
       kPrimaries},
      {"NotAnIccProfileIsIgnored", buildBmp(withProfile(truecolor, std::vector<unsigned char>(300, 0x5A))),
       kStoredSwapped},
      {"GrayProfileOnRgbIsIgnored", buildBmp(withProfile(truecolor, buildIccProfile(gray))), kStoredSwapped},
      {"ProfileCutShortIsIgnored", cutShort, kStoredSwapped},
  };
}

class AppliesProfile : public testing::TestWithParam<ProfileCase> {};

// A colour-managed sample may sit a step or two from the exact primary: the
// profile holds its colorants in 16.16 fixed point and the conversion works
// in 16-bit steps before rounding to 8 bits.
constexpr int kProfileSteps = 2;

void expectNear(const RgbImage* image, const std::vector<uint32_t>& want) {
  ASSERT_NE(image, nullptr);
  std::vector<uint32_t> got = pixelsOf(*image);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    for (int shift : {16, 8, 0}) {
      int difference = static_cast<int>(got[i] >> shift & 255) - static_cast<int>(want[i] >> shift & 255);
      EXPECT_LE(std::abs(difference), kProfileSteps)
          << "pixel " << i << ": " << std::hex << got[i] << " instead of " << want[i];
    }
  }
}

TEST_P(AppliesProfile, OrLeavesThePixelsAsStored) {
  const ProfileCase& c = GetParam();
  const std::vector<uint32_t>& want = kAppliesColorProfiles ? c.withProfile : kStoredSwapped;
  const char* reason = "not set";
  RgbImage* image = decodeBmp(c.file.data(), c.file.size(), &reason);
  EXPECT_EQ(reason, nullptr);
  expectNear(image, want);
  freeRgbImage(image);

  FileRead read = readBmpFileCapturingStderr(writeTempFile(c.name + ".bmp", c.file));
  EXPECT_EQ(read.stderrText, "");
  expectNear(read.image, want);
  freeRgbImage(read.image);
}

INSTANTIATE_TEST_SUITE_P(Bmp, AppliesProfile, testing::ValuesIn(profileCases()),
                         [](const testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

// Rows are offered as stored only where they are 24-bit B,G,R as the file has
// them and nothing is left to do to them.
TEST(BmpDecoder, OffersStoredRowsOnlyForPlain24Bit) {
  BmpLayout thirtyTwo = bmpLayout(40, 3, 2, 32);
  thirtyTwo.pixels = packRows(3, 2, 32, kPicture);
  BmpLayout profiled = bmpLayout(124, 3, 2, 24);
  profiled.pixels = packRows(3, 2, 24, kStoredSwapped);
  profiled.colorSpaceType = kProfileEmbedded;
  profiled.profile = buildIccProfile(kSwappedRedGreen);
  const struct {
    const char* name;
    std::vector<unsigned char> file;
    bool storedBgr;
  } cases[] = {
      {"24-bit", buildBmp(truecolor24()), true},
      {"OS/2 24-bit", buildBmp(truecolor24(12)), true},
      {"32-bit", buildBmp(thirtyTwo), false},
      {"8-bit", buildBmp(paletted(40, 8, kPicture4, {0, 1, 2, 3, 0, 1})), false},
      {"RLE24", buildBmp(rle24(2, 1, {2, 0x10, 0x20, 0x30, 0, 1})), false},
      {"24-bit with a profile applied", buildBmp(profiled), !kAppliesColorProfiles},
  };
  for (const auto& c : cases) {
    StoredRowsTaker taker;
    ASSERT_TRUE(decodeBmpRows(c.file.data(), c.file.size(), taker, nullptr)) << c.name;
    EXPECT_EQ(taker.shape_.storedBgr, c.storedBgr) << c.name;
  }
}

// Top-down rows taken in place from a file, many to a piece of the reader: each
// rowDone names the row just written, bottom row first as ever.
TEST(BmpDecoder, TopDownRowsTakenInPlaceAreDoneInTheirOwnOrder) {
  const int width = 5, height = 300;
  std::vector<uint32_t> picture(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < picture.size(); i++) picture[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    BmpLayout layout = bmpLayout(40, width, -height, bits);
    // packRows takes the rows in the file's order: top row first here.
    std::vector<uint32_t> fileOrder;
    for (int y = height - 1; y >= 0; y--)
      fileOrder.insert(fileOrder.end(), picture.begin() + y * width, picture.begin() + (y + 1) * width);
    layout.pixels = packRows(width, height, bits, fileOrder);
    std::string path = writeTempFile("top-down-in-place.bmp", buildBmp(layout));
    InPlaceTaker taker;
    ASSERT_TRUE(readBmpFileRows(path.c_str(), taker));
    EXPECT_EQ(taker.misnamed_, 0);
    ASSERT_EQ(taker.order_.size(), static_cast<size_t>(height));
    for (int i = 0; i < height; i++) EXPECT_EQ(taker.order_[static_cast<size_t>(i)], i);
    EXPECT_EQ(taker.pixels(), picture);
  }
}

TEST(BmpDecoder, ReasonIsOptionalAndNullBytesAreRefused) {
  std::vector<unsigned char> good = buildBmp(truecolor24());
  RgbImage* image = decodeBmp(good.data(), good.size(), nullptr);
  ASSERT_NE(image, nullptr);
  freeRgbImage(image);

  const char* reason = nullptr;
  EXPECT_EQ(decodeBmp(nullptr, 100, &reason), nullptr);
  EXPECT_NE(reason, nullptr);
  EXPECT_EQ(decodeBmp(nullptr, 0, nullptr), nullptr);
}

TEST(BmpDecoder, EveryTruncationOfAGoodFileIsRefusedOrSane) {
  // Cutting a file anywhere must never read past the cut or crash; RLE may
  // keep a partial picture, uncompressed data may lose only its last padding.
  std::vector<unsigned char> files[] = {
      buildBmp(paletted(40, 8, kPicture4, {1, 2, 3, 3, 0, 1})),
      buildBmp(rle(kRle4, 5, 2, {0x00, 0x05, 0x12, 0x31, 0x20, 0x00, 0x00, 0x00, 0x05, 0x30, 0x00, 0x01})),
      buildBmp(bitfields(124, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, {1, 2, 3, 4, 5, 6})),
  };
  for (const auto& file : files) {
    for (size_t size = 0; size < file.size(); size++) {
      std::vector<unsigned char> part(file.begin(), file.begin() + size);  // exact-size heap block for ASan
      const char* reason = nullptr;
      RgbImage* image = decodeBmp(part.data(), part.size(), &reason);
      if (image) {
        EXPECT_EQ(reason, nullptr);
        EXPECT_LE(image->width, 5);
        EXPECT_LE(image->height, 2);
      } else {
        EXPECT_NE(reason, nullptr) << "size " << size;
      }
      freeRgbImage(image);
    }
  }
}

TEST(BmpDecoder, MissingFileIsReportedOnce) {
  std::string path = testing::TempDir() + "tumble_no_such_file.bmp";
  std::remove(path.c_str());
  FileRead read = readBmpFileCapturingStderr(path);
  EXPECT_EQ(read.image, nullptr);
  EXPECT_EQ(read.stderrText, "tumble: " + path + ": No such file or directory\n");
}

}  // namespace

namespace {

// Every code of stream repeated times, then the end of the picture.
std::vector<unsigned char> repeated(const std::vector<unsigned char>& code, size_t times) {
  std::vector<unsigned char> stream;
  stream.reserve(code.size() * times + 2);
  for (size_t i = 0; i < times; i++) stream.insert(stream.end(), code.begin(), code.end());
  stream.push_back(0x00);
  stream.push_back(0x01);
  return stream;
}

// runs encoded runs of runBytes bytes each (odd in number, so that the end of line
// falls at every alignment of the stream), then an end of line.
std::vector<unsigned char> manyRunsThenEndOfLine(size_t runBytes, size_t runs) {
  std::vector<unsigned char> code;
  for (size_t i = 0; i < runs; i++) {
    code.push_back(0xFF);
    for (size_t b = 1; b < runBytes; b++) code.push_back(static_cast<unsigned char>(0x40 + b));
  }
  code.push_back(0x00);
  code.push_back(0x00);
  return code;
}

std::vector<unsigned char> absoluteRun(size_t pixels, size_t bytes) {
  std::vector<unsigned char> code = {0x00, static_cast<unsigned char>(pixels)};
  for (size_t i = 0; i < bytes + (bytes & 1); i++) code.push_back(static_cast<unsigned char>(i % 4));
  return code;
}

}  // namespace

// Runs and jumps that reach past the row or the picture cost only their bytes: the
// decoder paints no pixel outside the picture, however many the stream declares.
TEST(RleRows, RunsPastTheRowPaintOnlyThePicturesPixels) {
  const size_t times = 100000;  // 25 million pixels declared in each stream
  const struct {
    const char* name;
    BmpLayout layout;
    uint64_t mostPainted;
  } cases[] = {
      {"RLE8 encoded runs", rle(kRle8, 1, 1, repeated({0xFF, 0x01}, times)), 1},
      {"RLE4 encoded runs", rle(kRle4, 1, 1, repeated({0xFF, 0x12}, times)), 1},
      {"RLE24 encoded runs", rle24(1, 1, repeated({0xFF, 0x10, 0x20, 0x30}, times)), 1},
      {"RLE8 absolute runs", rle(kRle8, 1, 1, repeated(absoluteRun(255, 255), times / 100)), 1},
      {"RLE4 absolute runs", rle(kRle4, 3, 1, repeated(absoluteRun(255, 128), times / 100)), 3},
      {"RLE24 absolute runs", rle24(2, 1, repeated(absoluteRun(255, 765), times / 100)), 2},
      {"RLE8 deltas past the picture", rle(kRle8, 2, 2, repeated({0x01, 0x01, 0x00, 0x02, 0xFF, 0x00}, times)), 1},
      {"RLE8 runs in every row of a tall picture", rle(kRle8, 4, 300, repeated({0xFF, 0x02, 0x00, 0x00}, 300)),
       4 * 300},
      {"RLE8 rows of many runs past their end", rle(kRle8, 4, 300, repeated(manyRunsThenEndOfLine(2, 51), 300)),
       4 * 300},
      {"RLE24 rows of many runs past their end", rle24(4, 300, repeated(manyRunsThenEndOfLine(4, 51), 300)),
       4 * 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> file = buildBmp(c.layout);
    MemorySource source(file.data(), file.size());
    BmpFormat format;
    ASSERT_EQ(readFormat(source, format), nullptr);
    InPlaceTaker taker;
    PictureShape shape{static_cast<int>(format.width), static_cast<int>(format.height), true, false};
    ASSERT_EQ(taker.begin(shape), nullptr);
    RleRows reader(source, format, nullptr, taker);
    ASSERT_EQ(reader.start(), nullptr);
    while (reader.step()) {
    }
    EXPECT_EQ(reader.ioError(), nullptr);
    EXPECT_LE(reader.paintedPixels(), c.mostPainted);
    if (c.mostPainted == 4 * 300) {
      EXPECT_EQ(reader.paintedPixels(), c.mostPainted) << "every row painted";
    }
    EXPECT_GE(reader.paintedPixels(), 1u);
    EXPECT_EQ(taker.order_.size(), static_cast<size_t>(format.height));
  }
}

// A step does about one piece of the stream's work, so that whoever drives the
// reading can answer between steps: a stream of many pieces takes as many steps.
TEST(RleRows, AStepReadsAboutOnePieceOfTheStream) {
  std::vector<unsigned char> file = buildBmp(rle(kRle8, 1, 1, repeated({0xFF, 0x01}, 2 * 1024 * 1024)));
  std::string path = writeTempFile("rle_steps.bmp", file);
  InPlaceTaker taker;
  BmpReading reading;
  ASSERT_TRUE(reading.startFile(path.c_str(), taker));
  int steps = 1;
  while (reading.step()) steps++;
  uint64_t pieces = file.size() / kPieceBytes;
  EXPECT_GE(static_cast<uint64_t>(steps), pieces / 2);
  EXPECT_LE(static_cast<uint64_t>(steps), pieces + 2);
  std::remove(path.c_str());
}

// The whole-picture entries refuse, in one line, a picture of more pixels than they
// are allowed, however few bytes declare it.
TEST(BmpDecoder, WholePictureBeyondItsPixelBudgetIsRefused) {
  std::vector<unsigned char> file = buildBmp(rle(kRle8, 32768, 32768, {0x00, 0x01}));
  const char* reason = nullptr;
  EXPECT_EQ(decodeBmp(file.data(), file.size(), &reason), nullptr);
  EXPECT_STREQ(reason, "picture larger than the pixels allowed");
  FileRead read = readBmpFileCapturingStderr(writeTempFile("over_budget.bmp", file));
  EXPECT_EQ(read.image, nullptr);
  EXPECT_NE(read.stderrText.find(": picture larger than the pixels allowed\n"), std::string::npos) << read.stderrText;
}
