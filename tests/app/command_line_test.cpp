// The command line: which options the program keeps from the toolkit, and -geometry's
// forms read as X11 reads them.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Arguments {
  explicit Arguments(std::vector<std::string> given) : strings(std::move(given)) {
    strings.insert(strings.begin(), "tumble");
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    count = static_cast<int>(strings.size());
  }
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
  EXPECT_EQ(line.unreadGeometry, nullptr);
  EXPECT_EQ(args.left(), (std::vector<std::string>{"-display", ":1", "-sync", "whatever"}));
  EXPECT_EQ(args.pointers[static_cast<size_t>(args.count)], nullptr);
}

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

TEST(CommandLine, UnreadGeometryIsReportedAndTheLastGoodOneHolds) {
  Arguments args({"-geometry", "10x10", "-geometry", "big"});
  CommandLine line = readCommandLine(&args.count, args.pointers.data());
  EXPECT_STREQ(line.unreadGeometry, "big");
  EXPECT_EQ(line.geometry.width, 10);
  EXPECT_TRUE(args.left().empty());
}

TEST(CommandLine, GeometryWithoutValueStaysForTheToolkit) {
  Arguments args({"-geometry"});
  CommandLine line = readCommandLine(&args.count, args.pointers.data());
  EXPECT_FALSE(line.geometry.hasSize || line.geometry.hasPosition);
  EXPECT_EQ(args.left(), (std::vector<std::string>{"-geometry"}));
}

TEST(Geometry, FormsAsX11ReadsThem) {
  struct Case {
    const char* text;
    bool valid;
    GeometryOption expected;
  };
  const Case cases[] = {
      {"300x200+500+400", true, {true, 300, 200, true, 500, 400, false, false}},
      {"=300X200", true, {true, 300, 200, false, 0, 0, false, false}},
      {"+0+0", true, {false, 0, 0, true, 0, 0, false, false}},
      {"-0-0", true, {false, 0, 0, true, 0, 0, true, true}},
      {"10x20-30+40", true, {true, 10, 20, true, 30, 40, true, false}},
      {"32767x32767", true, {true, 32767, 32767, false, 0, 0, false, false}},
      {"", false, {}},
      {"=", false, {}},
      {"300", false, {}},
      {"300x", false, {}},
      {"x200", false, {}},
      {"0x200", false, {}},
      {"300x0", false, {}},
      {"32768x10", false, {}},
      {"99999999999999999999x10", false, {}},
      {"300x200+5", false, {}},
      {"300x200+5+", false, {}},
      {"300x200+5+6+7", false, {}},
      {"300x200 ", false, {}},
      {"+-5+6", false, {}},
      {"300x200+40000+0", false, {}},
  };
  for (const Case& c : cases) {
    GeometryOption read;
    read.width = -1;  // untouched where the text is refused
    ASSERT_EQ(parseGeometry(c.text, &read), c.valid) << '"' << c.text << '"';
    if (!c.valid) {
      EXPECT_EQ(read.width, -1) << c.text;
      continue;
    }
    const GeometryOption& e = c.expected;
    EXPECT_EQ(read.hasSize, e.hasSize) << c.text;
    EXPECT_EQ(read.width, e.width) << c.text;
    EXPECT_EQ(read.height, e.height) << c.text;
    EXPECT_EQ(read.hasPosition, e.hasPosition) << c.text;
    EXPECT_EQ(read.x, e.x) << c.text;
    EXPECT_EQ(read.y, e.y) << c.text;
    EXPECT_EQ(read.xFromRight, e.xFromRight) << c.text;
    EXPECT_EQ(read.yFromBottom, e.yFromBottom) << c.text;
  }
}

TEST(Geometry, PlaceTakesWhatIsLeftOutFromTheStandardWindow) {
  const WindowPlace standard{100, 100, 640, 480};
  struct Case {
    const char* text;
    WindowPlace place;
  };
  const Case cases[] = {
      {"300x200+500+400", {500, 400, 300, 200}},
      {"300x200", {100, 100, 300, 200}},
      {"+7+8", {7, 8, 640, 480}},
      // From the right and bottom edges of a 1280x1024 screen to the window's.
      {"300x200-0-0", {980, 824, 300, 200}},
      {"-10-20", {1280 - 640 - 10, 1024 - 480 - 20, 640, 480}},
  };
  for (const Case& c : cases) {
    GeometryOption geometry;
    ASSERT_TRUE(parseGeometry(c.text, &geometry)) << c.text;
    WindowPlace place = windowPlace(geometry, standard, 1280, 1024);
    EXPECT_EQ(place.x, c.place.x) << c.text;
    EXPECT_EQ(place.y, c.place.y) << c.text;
    EXPECT_EQ(place.width, c.place.width) << c.text;
    EXPECT_EQ(place.height, c.place.height) << c.text;
  }
  WindowPlace unchanged = windowPlace(GeometryOption{}, standard, 1280, 1024);
  EXPECT_EQ(unchanged.x + unchanged.y + unchanged.width + unchanged.height, 100 + 100 + 640 + 480);
}

}  // namespace
