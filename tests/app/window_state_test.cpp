// The window state's decisions, fed looks at a window as managers of each kind answer:
// which request follows, and when none does.
#include "app/window_state.h"

#include <gtest/gtest.h>

namespace {

constexpr int screenWidth = 1280, screenHeight = 1024;
constexpr int decorationLeft = 2, decorationTop = 20;  // a title bar and a thin border

// A window whose frame is at x, y under a manager that keeps full screen.
WindowLook managed(int x, int y, int width = 640, int height = 480) {
  return {x + decorationLeft, y + decorationTop, width,        height, decorationLeft,
          decorationTop,      screenWidth,       screenHeight, true,   false};
}
WindowLook managedFullScreen() {
  return {0, 0, screenWidth, screenHeight, 0, 0, screenWidth, screenHeight, true, true};
}
// The client area at x, y with no manager keeping full screen (none at all, or twm).
WindowLook unmanaged(int x, int y, int width, int height, int left = 0, int top = 0) {
  return {x, y, width, height, left, top, screenWidth, screenHeight, false, false};
}

struct Expected {
  WindowRequest::Kind kind;
  bool fullScreen;
  int x, y, width, height;
};

void expectRequest(const WindowRequest& request, const Expected& expected) {
  EXPECT_EQ(request.kind, expected.kind);
  if (request.kind == WindowRequest::fullScreenState) {
    EXPECT_EQ(request.fullScreen, expected.fullScreen);
  }
  if (request.kind == WindowRequest::place) {
    EXPECT_EQ(request.x, expected.x);
    EXPECT_EQ(request.y, expected.y);
    EXPECT_EQ(request.width, expected.width);
    EXPECT_EQ(request.height, expected.height);
  }
}

const Expected nothing{WindowRequest::none, false, 0, 0, 0, 0};
const Expected askFullScreen{WindowRequest::fullScreenState, true, 0, 0, 0, 0};
const Expected askWindowed{WindowRequest::fullScreenState, false, 0, 0, 0, 0};

// Drives one window state through looks, the clock advancing 10 ms a look.
class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override { state.start(100, 100, 640, 480, now); }
  WindowRequest look(const WindowLook& seen) {
    now += 10;
    return state.update(seen, now);
  }
  // Looks at a window that stays put until the state has decided about it.
  WindowRequest settle(const WindowLook& seen) {
    WindowRequest request{};
    for (int i = 0; i < 200 && request.kind == WindowRequest::none && state.busy(); ++i) request = look(seen);
    return request;
  }
  WindowState state;
  long long now = 1000;
};

TEST_F(WindowStateTest, StartsFullScreenByAskingTheManagerOrCoveringTheScreenItself) {
  expectRequest(look(managed(100, 100)), askFullScreen);

  WindowState bare;
  bare.start(100, 100, 640, 480, 0);
  expectRequest(bare.update(unmanaged(100, 100, 640, 480), 10),
                {WindowRequest::place, true, 0, 0, screenWidth, screenHeight});
}

TEST_F(WindowStateTest, AManagerThatRestoresTheWindowExactlyIsLeftAlone) {
  look(managed(100, 100));
  expectRequest(settle(managedFullScreen()), nothing);
  EXPECT_FALSE(state.busy()) << "an idle window needs no looks";
  state.toggle();
  expectRequest(look(managedFullScreen()), askWindowed);
  expectRequest(settle(managed(100, 100)), nothing);
  EXPECT_FALSE(state.busy());
}

// Managers that put the window elsewhere on leaving full screen, and how each reads
// the position request the state then makes.
struct Restore {
  const char* manager;
  int restoredX, restoredY;  // where the manager first puts the frame
  int readingX, readingY;    // where it puts the frame, minus the position asked
  Expected secondRequest;    // after the first request, asking the created place
};

class RestoreTest : public WindowStateTest, public ::testing::WithParamInterface<Restore> {};

TEST_P(RestoreTest, TheWindowIsAskedBackToItsPlaceAndAnsweredOnceForTheManagersReading) {
  const Restore& manager = GetParam();
  look(managed(100, 100));
  settle(managedFullScreen());
  state.toggle();
  look(managedFullScreen());
  expectRequest(settle(managed(manager.restoredX, manager.restoredY)),
                {WindowRequest::place, false, 100, 100, 640, 480});
  int landedX = 100 + manager.readingX, landedY = 100 + manager.readingY;
  expectRequest(settle(managed(landedX, landedY)), manager.secondRequest);
  if (manager.secondRequest.kind == WindowRequest::none) return;
  // Wherever the window is now, that is the manager's choice: no third request.
  expectRequest(
      settle(managed(manager.secondRequest.x + manager.readingX, manager.secondRequest.y + manager.readingY)),
      nothing);
  EXPECT_FALSE(state.busy());
}

INSTANTIATE_TEST_SUITE_P(
    Managers, RestoreTest,
    ::testing::Values(
        // The frame lands where asked.
        Restore{"exact", 74, 95, 0, 0, nothing},
        // The client lands where the frame was asked (i3's floating windows): no move at
        // first, since the client is already there; then asked that much further.
        Restore{"client-placed",
                100 - decorationLeft,
                100 - decorationTop,
                -decorationLeft,
                -decorationTop,
                {WindowRequest::place, false, 100 + decorationLeft, 100 + decorationTop, 640, 480}},
        // A manager that does not move the window at all (a tile): asked once more, then left.
        Restore{"tiling", 0, 0, -100, -100, {WindowRequest::place, false, 200, 200, 640, 480}}),
    [](const ::testing::TestParamInfo<Restore>& info) {
      std::string name = info.param.manager;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

TEST_F(WindowStateTest, WithoutAManagersFullScreenAPlacementOffByTheBorderIsCorrectedOnce) {
  WindowState twm;
  twm.start(100, 100, 640, 480, 0);
  // Framed after the first request: the frame's border (2) and title (27) are known only now.
  expectRequest(twm.update(unmanaged(100, 100, 640, 480), 10),
                {WindowRequest::place, true, 0, 0, 1280, 1024});
  WindowLook offByBorder = unmanaged(-2, -2, screenWidth, screenHeight, 2, 29);
  WindowRequest request{};
  long long t = 20;
  for (; request.kind == WindowRequest::none && t < 5000; t += 10) request = twm.update(offByBorder, t);
  expectRequest(request, {WindowRequest::place, true, 2, 2, screenWidth, screenHeight});
  request = {};
  WindowLook covering = unmanaged(0, 0, screenWidth, screenHeight, 2, 29);
  for (; twm.busy() && t < 10000; t += 10) request = twm.update(covering, t);
  expectRequest(request, nothing);
  EXPECT_FALSE(twm.busy());
}

TEST_F(WindowStateTest, APressGoesToTheOtherStateOfWhatTheWindowReallyIs) {
  look(managed(100, 100));
  settle(managedFullScreen());
  // Left full screen from outside (the manager's own key); one press enters it again.
  state.toggle();
  expectRequest(look(managed(100, 100)), askFullScreen);
  settle(managedFullScreen());
  // Entered from outside while windowed: one press leaves it, the manager restoring.
  state.toggle();
  expectRequest(look(managedFullScreen()), askWindowed);
  settle(managed(100, 100));
  expectRequest(look(managed(100, 100)), nothing);
  state.toggle();
  expectRequest(look(managed(300, 200)), askFullScreen);
  settle(managedFullScreen());
  state.toggle();
  expectRequest(look(managedFullScreen()), askWindowed);
  // Full screen entered from outside: where the manager restores the window is kept.
  expectRequest(settle(managed(300, 200)), nothing);
}

TEST_F(WindowStateTest, AWindowTheUserMovedAndSizedComesBackThere) {
  look(managed(100, 100));
  settle(managedFullScreen());
  state.toggle();
  look(managedFullScreen());
  settle(managed(100, 100));
  state.toggle();
  expectRequest(look(managed(300, 200, 500, 360)), askFullScreen);
  settle(managedFullScreen());
  state.toggle();
  look(managedFullScreen());
  expectRequest(settle(managed(40, 40, 640, 480)), {WindowRequest::place, false, 300, 200, 500, 360});
}

TEST_F(WindowStateTest, PressesDuringAChangeAreCollapsedIntoTheChangesTheWindowCanFollow) {
  look(managed(100, 100));
  settle(managedFullScreen());
  state.toggle();
  expectRequest(look(managedFullScreen()), askWindowed);
  // Three more presses before the window has left full screen: nothing is asked yet.
  for (int i = 0; i < 3; ++i) {
    state.toggle();
    expectRequest(look(managedFullScreen()), nothing);
  }
  // Once it has, one change: four presses in all from full screen is full screen.
  expectRequest(settle(managed(100, 100)), askFullScreen);
  // Two presses while that change is under way cancel out.
  state.toggle();
  state.toggle();
  expectRequest(look(managed(100, 100)), nothing);
  expectRequest(settle(managedFullScreen()), nothing);
  EXPECT_FALSE(state.busy());
}

// The manager never carries the first request out: after the settle timeout a press
// goes by the window, which has stayed windowed, so full screen is asked again.
TEST_F(WindowStateTest, AChangeThatNeverLandsHoldsAPressOnlyForTheSettleTimeout) {
  look(managed(100, 100));
  state.toggle();
  long long pressed = now;
  WindowRequest request{};
  while (request.kind == WindowRequest::none && now < pressed + 10 * windowSettleTimeoutMs)
    request = look(managed(100, 100));
  expectRequest(request, askFullScreen);
  EXPECT_GE(now - pressed, windowSettleTimeoutMs - 20);
  EXPECT_LE(now - pressed, windowSettleTimeoutMs + 20);
}

// A window still moving when the change is given up on may yet carry it out: the press
// counts as a toggle of what was asked, so that a burst keeps its parity.
TEST_F(WindowStateTest, APressAfterAChangeGivenUpOnAMovingWindowTogglesWhatWasAsked) {
  look(managed(100, 100));
  state.toggle();
  WindowRequest request{};
  for (int i = 0; request.kind == WindowRequest::none && i < 1000; ++i)
    request = look(managed(100 + i % 2, 100));
  expectRequest(request, askWindowed);
}

TEST_F(WindowStateTest, WithoutAManagerFullScreenIsTheScreenAsItIsNow) {
  WindowState bare;
  bare.start(100, 100, 640, 480, 0);
  bare.update(unmanaged(100, 100, 640, 480), 10);
  long long t = 20;
  while (bare.busy()) bare.update(unmanaged(0, 0, screenWidth, screenHeight), t += 10);
  // The screen grows: the window no longer covers it, so a press makes it cover it.
  WindowLook grown = unmanaged(0, 0, screenWidth, screenHeight);
  grown.screenWidth = 1920;
  grown.screenHeight = 1200;
  bare.toggle();
  expectRequest(bare.update(grown, t += 10), {WindowRequest::place, true, 0, 0, 1920, 1200});
  WindowLook covering = unmanaged(0, 0, 1920, 1200);
  covering.screenWidth = 1920;
  covering.screenHeight = 1200;
  while (bare.busy()) bare.update(covering, t += 10);
  // And the window it goes back to is the created one, not the old full screen.
  bare.toggle();
  expectRequest(bare.update(covering, t += 10), {WindowRequest::place, false, 100, 100, 640, 480});
}

}  // namespace
