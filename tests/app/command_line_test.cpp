// The command line: which options the program keeps from the toolkit, and -geometry's
// forms read as X11 reads them.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

// An argument vector shaped like the one main receives: the program's name first, a null pointer
// after the last argument, and a count that leaves the null out. The strings own the characters
// and the pointers lead into them, so readCommandLine can drop entries from the pointer array
// while the text it hands back stays alive as long as this object. A copy's pointers would still
// lead into the first object's strings.
struct Arguments {
  explicit Arguments(std::vector<std::string> given) : strings(std::move(given)) {
    strings.insert(strings.begin(), "tumble");
    // Taken after the insert above, which moves the strings along or to new storage and would
    // leave earlier data() pointers dangling.
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    count = static_cast<int>(strings.size());
  }
  // Reads the pointers and the count, which readCommandLine changes, rather than the strings,
  // which keep the full original list. Skips the program's name, so count must be at least 1.
  std::vector<std::string> left() const { return {pointers.begin() + 1, pointers.begin() + count}; }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
  int count;
};

TEST(CommandLine, TakesIconicAndGeometryAndLeavesTheRestInOrder) {
  Arguments args({"-display", ":1", "-iconic", "-geometry", "300x200+5+6", "-sync", "whatever"});
  CommandLine line = readCommandLine(&args.count, args.pointers.data());
  EXPECT_EQ(line.action, ProgramAction::run);
  EXPECT_TRUE(line.iconic);
  EXPECT_TRUE(line.geometry.hasSize && line.geometry.hasPosition);
  EXPECT_EQ(line.refusedGeometry, nullptr);
  EXPECT_STREQ(line.geometryText, "300x200+5+6");
  EXPECT_EQ(args.left(), (std::vector<std::string>{"-display", ":1", "-sync", "whatever"}));
  // The shortened array must still end in null at its new count: 8 entries less -iconic, -geometry
  // and its value leave 5, so pointers[5] is checked.
  EXPECT_EQ(args.pointers[static_cast<size_t>(args.count)], nullptr);
  EXPECT_STREQ(line.display, ":1");
  EXPECT_FALSE(line.indirect);
}

// -display and -indirect are looked at and left for the toolkit; the last -display counts.
TEST(CommandLine, LooksAtDisplayAndIndirectAndLeavesThem) {
  // The closing -display has no value after it: it must neither replace :2.0 nor be dropped, hence
  // six arguments left.
  Arguments args({"-display", ":1", "-indirect", "-display", ":2.0", "-display"});
  CommandLine line = readCommandLine(&args.count, args.pointers.data());
  EXPECT_STREQ(line.display, ":2.0");
  EXPECT_TRUE(line.indirect);
  EXPECT_EQ(args.left().size(), 6u);
}

// A name is refused when what follows the dot is a number below 0 or above 2147483647, the largest
// int. Leading blanks and a sign count as part of the number, so "-0" fits and " -7" does not.
// 4294967295 would become -1 if merely cut to 32 bits, and the twenty nines overflow even 64 bits.
TEST(DisplayName, AScreenBeforeTheFirstOrBeyondAnIntIsRefused) {
  struct Case {
    const char* name;
    bool fits;
  };
  const Case cases[] = {
      {":0", true},
      {":0.0", true},
      {"host:12.3", true},
      {"unix:0.-0", true},
      {":0. +1", true},
      {":0.2147483647", true},
      // Not numbers: Xlib's to refuse as it fails to open the display.
      {":0.", true},
      {":0.x", true},
      {":0.-1x", true},
      {"", true},
      {":0.-1", false},
      {"host:0.-1", false},
      {":0. -7", false},
      {":0.2147483648", false},
      {":0.4294967295", false},
      {":0.99999999999999999999", false},
  };
  for (const Case& c : cases) EXPECT_EQ(screenNumberFits(c.name), c.fits) << '"' << c.name << '"';
}

// Whichever of the two options comes first wins, wherever it stands among the others. The last
// case holds near spellings, a single dash or a capital letter, which must not be taken for
// either.
TEST(CommandLine, FirstOfHelpAndVersionDecides) {
  struct Case {
    std::vector<std::string> arguments;
    ProgramAction action;
  };
  const Case cases[] = {
      {{}, ProgramAction::run},
      {{"-h"}, ProgramAction::showHelp},
      {{"-iconic", "--help"}, ProgramAction::showHelp},
      {{"--version", "-h"}, ProgramAction::showVersion},
      {{"-help", "--Version", "-version"}, ProgramAction::run},
  };
  for (const Case& c : cases) {
    Arguments args(c.arguments);
    EXPECT_EQ(readCommandLine(&args.count, args.pointers.data()).action, c.action) << c.arguments.size();
  }
}

// What printGeometryRefusal says, through a file as stderr would take it.
std::string refusal(const CommandLine& line) {
  FILE* out = std::tmpfile();
  // This text equals none of the expected lines, so a missing temporary file shows up as a failed
  // comparison.
  if (!out) return "(no temporary file)";
  printGeometryRefusal(out, line);
  // A stream open for both must be repositioned between writing and reading; this also goes back
  // to the first byte written.
  std::rewind(out);
  std::string said;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(out)) != EOF;) said += static_cast<char>(c);
  std::fclose(out);
  return said;
}

// Each refusal is one line, and a value read before it still holds.
TEST(CommandLine, RefusedGeometryIsSaidInOneLineAndTheLastGoodOneHolds) {
  struct Case {
    std::vector<std::string> arguments;
    const char* said;
  };
  const Case cases[] = {
      {{"-geometry", "10x10", "-geometry", "big"}, "tumble: -geometry big: not of the form WxH+X+Y\n"},
      {{"-geometry", "10x10", "-geometry", "0x0"},
       "tumble: -geometry 0x0: out of range: W and H from 1 to 32767, X and Y from 0 to 32767\n"},
      {{"-geometry", "10x10", "-geometry", "99999x99999"},
       "tumble: -geometry 99999x99999: out of range: W and H from 1 to 32767, X and Y from 0 to 32767\n"},
      // Taken from the toolkit even without a value: the toolkit would end the program.
      {{"-geometry", "10x10", "-geometry"}, "tumble: -geometry: no value; it takes WxH+X+Y\n"},
  };
  for (const Case& c : cases) {
    Arguments args(c.arguments);
    CommandLine line = readCommandLine(&args.count, args.pointers.data());
    EXPECT_EQ(line.geometry.width, 10) << c.said;
    EXPECT_STREQ(line.geometryText, "10x10");
    // Both -geometry options are taken out along with their values, the refused one included, so
    // nothing is left for the toolkit.
    EXPECT_TRUE(args.left().empty()) << c.said;
    EXPECT_EQ(refusal(line), c.said);
  }
}

TEST(CommandLine, AGeometryReadSaysNothing) {
  // The value starts with a dash as an option does, yet must be read as the value of -geometry.
  Arguments args({"-geometry", "-0-0"});
  CommandLine line = readCommandLine(&args.count, args.pointers.data());
  EXPECT_EQ(refusal(line), "");
}

// The form is judged before the range: "x0" is malformed although its 0 would also be out of
// range. Offsets are kept as distances without a sign, and the two last flags tell the edge:
// "10x20-30+40" gives x 30 from the right and y 40 from the top. That is also what separates -0
// from +0.
TEST(Geometry, FormsAsX11ReadsThem) {
  constexpr GeometryRead read = GeometryRead::read, malformed = GeometryRead::malformed,
                         outOfRange = GeometryRead::outOfRange;
  struct Case {
    const char* text;
    GeometryRead outcome;
    GeometryOption expected;
  };
  const Case cases[] = {
      {"300x200+500+400", read, {true, 300, 200, true, 500, 400, false, false}},
      {"=300X200", read, {true, 300, 200, false, 0, 0, false, false}},
      {"+0+0", read, {false, 0, 0, true, 0, 0, false, false}},
      {"-0-0", read, {false, 0, 0, true, 0, 0, true, true}},
      {"10x20-30+40", read, {true, 10, 20, true, 30, 40, true, false}},
      {"32767x32767", read, {true, 32767, 32767, false, 0, 0, false, false}},
      {"", malformed, {}},
      {"=", malformed, {}},
      {"300", malformed, {}},
      {"300x", malformed, {}},
      {"x200", malformed, {}},
      {"0x200", outOfRange, {}},
      {"300x0", outOfRange, {}},
      {"32768x10", outOfRange, {}},
      {"99999999999999999999x10", outOfRange, {}},
      {"300x200+5", malformed, {}},
      {"300x200+5+", malformed, {}},
      {"300x200+5+6+7", malformed, {}},
      {"300x200 ", malformed, {}},
      {"+-5+6", malformed, {}},
      {"0x0", outOfRange, {}},
      {"99999x99999", outOfRange, {}},
      {"+0-32768", outOfRange, {}},
      {"x0", malformed, {}},
      {"300x200+40000+0", outOfRange, {}},
  };
  for (const Case& c : cases) {
    GeometryOption option;
    option.width = -1;  // untouched where the text is refused
    // Stops the test on a wrong outcome, since the fields checked below depend on it.
    ASSERT_EQ(parseGeometry(c.text, &option), c.outcome) << '"' << c.text << '"';
    if (c.outcome != GeometryRead::read) {
      EXPECT_EQ(option.width, -1) << c.text;
      continue;
    }
    const GeometryOption& e = c.expected;
    EXPECT_EQ(option.hasSize, e.hasSize) << c.text;
    // For "+0+0" this expects 0, not the -1 set above: a successful read overwrites the width even
    // when the text gives no size.
    EXPECT_EQ(option.width, e.width) << c.text;
    EXPECT_EQ(option.height, e.height) << c.text;
    EXPECT_EQ(option.hasPosition, e.hasPosition) << c.text;
    EXPECT_EQ(option.x, e.x) << c.text;
    EXPECT_EQ(option.y, e.y) << c.text;
    EXPECT_EQ(option.xFromRight, e.xFromRight) << c.text;
    EXPECT_EQ(option.yFromBottom, e.yFromBottom) << c.text;
  }
}

// The place holds the frame's corner but the size of the window inside it. From a far edge, the
// whole framed size is subtracted: this frame adds 1 + 1 = 2 across and 21 + 4 = 25 down, so
// 300x200 takes up 302x225 and "-0-0" puts the corner at 978, 799.
TEST(Geometry, PlaceTakesWhatIsLeftOutFromTheStandardWindow) {
  const WindowPlace standard{100, 100, 640, 480};
  const FrameExtents none{0, 0, 0, 0};
  const FrameExtents openbox{1, 1, 21, 4};  // left, right, top, bottom
  struct Case {
    const char* text;
    FrameExtents frame;
    WindowPlace place;
  };
  const Case cases[] = {
      // A frame's corner is given as it is, whatever its size.
      {"300x200+500+400", openbox, {500, 400, 300, 200}},
      {"300x200", openbox, {100, 100, 300, 200}},
      {"+7+8", none, {7, 8, 640, 480}},
      // From the right and bottom edges of a 1280x1024 screen to the frame's.
      {"300x200-0-0", none, {980, 824, 300, 200}},
      {"300x200-0-0", openbox, {1280 - 302, 1024 - 225, 300, 200}},
      {"-10-20", openbox, {1280 - 642 - 10, 1024 - 505 - 20, 640, 480}},
      {"300x200-5+6", openbox, {1280 - 302 - 5, 6, 300, 200}},
      {"300x200+5-6", openbox, {5, 1024 - 225 - 6, 300, 200}},
  };
  for (const Case& c : cases) {
    GeometryOption geometry;
    ASSERT_EQ(parseGeometry(c.text, &geometry), GeometryRead::read) << c.text;
    WindowPlace place = windowPlace(geometry, standard, 1280, 1024, c.frame);
    EXPECT_EQ(place.x, c.place.x) << c.text;
    EXPECT_EQ(place.y, c.place.y) << c.text;
    EXPECT_EQ(place.width, c.place.width) << c.text;
    EXPECT_EQ(place.height, c.place.height) << c.text;
  }
  // With neither size nor position given, the standard place comes back as it was, and the frame
  // does not shift it.
  WindowPlace unchanged = windowPlace(GeometryOption{}, standard, 1280, 1024, openbox);
  EXPECT_EQ(unchanged.x + unchanged.y + unchanged.width + unchanged.height, 100 + 100 + 640 + 480);
}

// One axis counted from the right or bottom is enough to need the frame's extents; a size alone,
// or offsets from the left and top, can be placed without them.
TEST(Geometry, OnlyAPositionFromTheFarEdgesNeedsTheFrame) {
  struct Case {
    const char* text;
    bool needs;
  };
  const Case cases[] = {
      {"300x200", false}, {"+1+2", false}, {"-1+2", true}, {"+1-2", true}, {"300x200-0-0", true}};
  for (const Case& c : cases) {
    GeometryOption geometry;
    ASSERT_EQ(parseGeometry(c.text, &geometry), GeometryRead::read) << c.text;
    EXPECT_EQ(countsFromTheFar(geometry), c.needs) << c.text;
  }
}

}  // namespace
