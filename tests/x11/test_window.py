"""The real program under Xvfb, with the window manager named by TUMBLE_WM (none when
unset): full screen at start, exact F11 round trips, full screen changed from outside,
an iconic start, a resized screen, exit paths and ignored input."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xsession import FULL_SCREEN, PROGRAM, SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_MANAGER, SessionTestCase, wait_for  # noqa: E402
from xsession import MANAGER_PLACES, MANAGER_TILES, POINTER, SCREENSHOTS, near, steady, still_for_a_user  # noqa: E402

# Loaded into the program, it writes the size of each frame swapped (tests/slow/swap_log.c).
SWAP_LOG_LIBRARY = os.environ.get("TUMBLE_SWAP_LOG_LIBRARY")
CREATED_FRAME = (100, 100)
CREATED_SIZE = (640, 480)
GREY = (128, 128, 128)
WHITE = (255, 255, 255)


class WindowTest(SessionTestCase):
    def setUp(self):
        self.program = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.communicate()

    def start(self, *args):
        """The program, once it shows its first frame, as a user sees it start: its window
        is mapped full screen before the program has looked at it even once, which under
        emulation is a second before its first frame."""
        log = os.path.join(self.x.home, "swaps")
        self.corners = os.path.join(self.x.home, "first-swap-corners")
        for path in (log, self.corners):
            if os.path.exists(path):
                os.remove(path)
        extra_env = {"LD_PRELOAD": SWAP_LOG_LIBRARY, "TUMBLE_SWAP_LOG": log,
                     "TUMBLE_FIRST_SWAP_CORNERS": self.corners} if SWAP_LOG_LIBRARY else None
        self.program = self.x.launch(PROGRAM, *args, extra_env=extra_env)
        window = self.x.find_window()
        self.assertIsNotNone(window, "the program's window never appeared")
        self.expect_full_screen(window)
        if SWAP_LOG_LIBRARY:
            shown = wait_for(lambda: os.path.exists(log) and os.path.getsize(log) > 0, timeout=30)
            self.assertTrue(shown, "the program never showed a frame")
        return window

    def expect_full_screen(self, window):
        seen = wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN, timeout=10)
        self.assertTrue(seen, f"not full screen: client at {self.x.client_geometry(window)}")

    def windowed_geometry(self, window):
        """((frame x, frame y), (client width, client height))."""
        x, y, width, height = self.x.windowed_geometry(window)
        return (x, y), (width, height)

    def expect_windowed(self, window, frame, size):
        """Out of full screen with the frame at frame (anywhere when None) and the client
        of size; under a tiling manager, back in the tile it gave the first time, and
        left there."""
        if MANAGER_TILES:
            if not hasattr(self, "tile"):
                left = wait_for(lambda: self.x.client_geometry(window) != FULL_SCREEN, timeout=10)
                self.assertTrue(left, "the window stayed full screen")
                self.tile = self.settled_windowed_geometry(window)
            frame, size = self.tile
        measure = ((lambda: self.windowed_geometry(window)[1]) if frame is None else
                   (lambda: self.windowed_geometry(window)))
        expected = size if frame is None else (frame, size)
        seen = wait_for(lambda: measure() == expected, timeout=10)
        self.assertTrue(seen, f"expected frame at {frame} with client {size}, "
                              f"got {self.windowed_geometry(window)}")

    def expect_exit(self, status=0):
        try:
            out, err = self.program.communicate(timeout=10)
        except Exception:
            self.fail("the program did not end")
        self.assertEqual(self.program.returncode, status)
        self.assertEqual((out, err), ("", ""), "the program printed something")

    def expect_scene_drawn(self):
        if not SCREENSHOTS:
            return None
        # The squares all pass through the centre; the corners of a wide screen stay clear.
        # Until a frame at the current size is swapped the screen shows an older one.
        probes = [((SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2), WHITE), ((2, 2), GREY),
                  ((SCREEN_WIDTH - 3, SCREEN_HEIGHT - 3), GREY)]
        def drawn():
            shot = self.x.screenshot()
            return shot if all(near(shot.pixel(*at), colour) for at, colour in probes) else None
        shot = wait_for(drawn, timeout=10)
        if shot is None:
            shot = self.x.screenshot()
            self.fail("the scene is not drawn: " +
                      ", ".join(f"{at} {shot.pixel(*at)} for {colour}" for at, colour in probes))
        return shot

    def test_full_screen_then_created_window_and_no_drift_over_twenty_toggles(self):
        window = self.start()
        self.expect_scene_drawn()
        for press in range(20):
            self.x.key(window, "F11")
            if press % 2 == 0:
                self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
            else:
                self.expect_full_screen(window)
        self.x.key(window, "Escape")
        self.expect_exit(0)

    def held_still(self, window, seconds):
        """(client geometry, windowed geometry) once the window has held still that long,
        as a user sees it settle before pressing again."""
        held = still_for_a_user(lambda: (self.x.client_geometry(window), self.windowed_geometry(window)), seconds)
        self.assertIsNotNone(held, "the window did not hold still")
        return held

    def f11_as_soon_as_the_window_holds_still(self, seconds):
        """Seven F11 round trips, each press made as soon as the window has held still
        for `seconds` (where frames are slow, by the frames placing it takes longer):
        wherever it holds still is where the user sees it, so that is where it must be."""
        window = self.start()
        self.held_still(window, seconds)
        tile = None
        for cycle in range(7):
            self.x.key(window, "F11")
            client, windowed = self.held_still(window, seconds)
            if MANAGER_TILES:
                tile = tile or windowed
            expected = tile or (CREATED_FRAME, CREATED_SIZE)
            self.assertEqual(windowed, expected, f"cycle {cycle}: held still elsewhere")
            self.x.key(window, "F11")
            client, _ = self.held_still(window, seconds)
            self.assertEqual(client, FULL_SCREEN, f"cycle {cycle}: held still out of full screen")
        self.x.key(window, "Escape")
        self.expect_exit(0)

    def test_f11_as_soon_as_the_window_holds_still_for_0_6_s(self):
        self.f11_as_soon_as_the_window_holds_still(0.6)

    def test_f11_as_soon_as_the_window_holds_still_for_1_6_s(self):
        self.f11_as_soon_as_the_window_holds_still(1.6)

    def test_f11_changes_place_and_size_in_one_step(self):
        """Where the program covers the screen itself, an F11 takes the window from one
        state to the other in one step: it never stands at its new place at its old size,
        where a pointer resting over it in both states (the screen's middle) would be over
        the desktop, and a manager whose focus follows the pointer (twm) would send the next
        key there. Every place and size the window is told of is one of the two."""
        if self.x.supports("_NET_WM_STATE_FULLSCREEN"):
            self.skipTest(f"{WINDOW_MANAGER} keeps full screen: it moves the window there and back itself")
        window = self.start()
        # Once round first: the first placement may be corrected once, for how it was read.
        self.x.key(window, "F11")
        self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        windowed = self.x.client_geometry(window)
        self.x.key(window, "F11")
        self.expect_full_screen(window)

        def twice_round():
            for expected in (windowed, FULL_SCREEN) * 2:
                self.x.key(window, "F11")
                self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == expected, timeout=10),
                                f"expected {expected}, got {self.x.client_geometry(window)}")
        told = self.configured_while(window, twice_round)
        self.assertTrue(told, "the window was told of no change")

        def one_of_the_two(geometry):
            if geometry[0] is None:
                return geometry[2:] in (windowed[2:], FULL_SCREEN[2:])
            return geometry in (windowed, FULL_SCREEN)
        self.assertEqual([g for g in told if not one_of_the_two(g)], [],
                         f"told between {windowed} and full screen")

    def configured_while(self, window, action):
        """The client's places and sizes on the screen (x, y, width, height) that the window
        was told of while action ran, as xev hears them. In a manager's frame the server
        tells the place inside the frame, so there its notices give only a size (None for
        x and y), and the manager's own (ICCCM's synthetic ones, for a move) the place."""
        log = os.path.join(self.x.home, "configured")

        def heard(mark):
            """Sets the mark on the window until xev has heard it set: once it has, it has
            heard everything the window was told before."""
            self.x.run("xprop", "-id", window, "-f", mark, "8s", "-set", mark, "1", check=True)
            with open(log) as f:
                return mark in f.read()
        with open(log, "w") as out:
            # Line by line, so that what it has heard is in the file as it hears it.
            xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-id", window, "-event", "structure", "-event",
                                    "property"], env=self.x.env, stdout=out, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_for(lambda: heard("_TUMBLE_TEST_START"), timeout=20), "xev heard nothing")
            action()
            self.assertTrue(wait_for(lambda: heard("_TUMBLE_TEST_END"), timeout=20), "xev heard no end")
        finally:
            xev.terminate()
            xev.wait()
        with open(log) as f:
            events = f.read().split("\n\n")
        framed = self.x.manager is not None
        told = []
        for event in events:
            found = re.search(r"ConfigureNotify event, serial \d+, synthetic (\w+),.*?"
                              r"\((-?\d+),(-?\d+)\), width (\d+), height (\d+)", event, re.S)
            if found:
                x, y, width, height = (int(n) for n in found.groups()[1:])
                in_frame = framed and found.group(1) == "NO"
                told.append((None, None, width, height) if in_frame else (x, y, width, height))
        return told

    @unittest.skipIf(MANAGER_TILES, "a tiled window's place and size are the tiling's: "
                                    "i3 ignores the user's move and resize requests")
    def test_full_screen_again_saves_where_the_user_left_the_window(self):
        window = self.start()
        self.x.key(window, "F11")
        self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        self.x.run("xdotool", "windowsize", window, "500", "360", check=True)
        self.x.run("xdotool", "windowmove", window, "300", "200", check=True)
        moved = wait_for(lambda: self.windowed_geometry(window)[1] == (500, 360) and
                         (MANAGER_PLACES or self.windowed_geometry(window)[0] != CREATED_FRAME))
        self.assertTrue(moved, "the window did not take the user's move")
        frame, size = self.settled_windowed_geometry(window)
        for _ in range(3):
            self.x.key(window, "F11")
            self.expect_full_screen(window)
            self.x.key(window, "F11")
            self.expect_windowed(window, frame, size)

    @unittest.skipUnless(SWAP_LOG_LIBRARY and SCREENSHOTS, "needs the swap log library and a window the "
                                                           "server can show")
    def test_the_first_frame_swapped_is_whole(self):
        """What the server shows right after the first swap (read by the swap log): the
        scene at the full screen's size, its four corner patches the grey background, not
        a corner of a smaller window's picture and black elsewhere."""
        self.start()
        def corners():
            with open(self.corners) if os.path.exists(self.corners) else open(os.devnull) as f:
                return f.read().strip()
        self.assertTrue(wait_for(corners, timeout=30), "the corners after the first swap were never read")
        self.assertEqual(corners(), f"{SCREEN_WIDTH}x{SCREEN_HEIGHT} grey grey grey grey")

    def test_escape_ends_with_status_zero_and_prints_nothing(self):
        window = self.start()
        self.x.key(window, "Escape")
        self.expect_exit(0)

    @unittest.skipUnless(WINDOW_MANAGER, "closing through a window manager needs one")
    def test_closing_through_the_window_manager_ends_with_status_zero(self):
        if not self.x.supports("_NET_CLOSE_WINDOW"):
            self.skipTest(f"{WINDOW_MANAGER} offers no _NET_CLOSE_WINDOW to close a window with")
        window = self.start()
        self.x.run("wmctrl", "-i", "-c", window, check=True)
        self.expect_exit(0)

    def test_unknown_arguments_pointer_and_other_keys_change_nothing(self):
        window = self.start("--no-such-option", "-no-such-option")
        self.x.key(window, "F11")
        self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        before = self.settled_windowed_geometry(window)
        if POINTER:
            x, y, width, height = self.x.client_geometry(window)
            middle = (str(x + width // 2), str(y + height // 2))
            self.x.run("xdotool", "mousemove", *middle, "click", "1", "click", "3", check=True)
            self.x.run("xdotool", "mousedown", "1", "mousemove", str(x + 20), str(y + 20),
                       "mouseup", "1", check=True)
            self.x.run("xdotool", "mousemove", *middle, "mousemove", str(x + 5), str(y + 5),
                       check=True)
        self.x.key(window, "F1", "F2", "F12", "Left", "Right", "Up", "Down", "a", "q", "x",
                   "space", "Return")
        self.assertEqual(self.settled_windowed_geometry(window), before)
        self.assertIsNone(self.program.poll(), "the program ended")
        self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        self.x.key(window, "F11")
        self.expect_full_screen(window)
        # Frames keep coming: the turning picture differs a moment later.
        first = self.expect_scene_drawn()
        if first:
            turned = wait_for(lambda: self.x.screenshot().rgb != first.rgb, timeout=10)
            self.assertTrue(turned, "the picture stopped turning")
        self.x.key(window, "Escape")
        self.expect_exit(0)

    @unittest.skipUnless(MANAGER_PLACES, "weston's own placement, under weston only")
    def test_weston_gives_the_window_back_at_its_place_every_cycle(self):
        window = self.start()
        for cycle in range(5):
            self.x.key(window, "F11")
            # Held there, not passing through: the manager's own restore lands elsewhere.
            self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
            self.assertEqual(self.settled_windowed_geometry(window), (CREATED_FRAME, CREATED_SIZE),
                             f"cycle {cycle}: the window moved on")
            x, y, width, height = self.x.client_geometry(window)
            self.assertTrue(0 <= x and 0 <= y and x + width <= SCREEN_WIDTH and y + height <= SCREEN_HEIGHT,
                            f"cycle {cycle}: the client area {x, y, width, height} leaves the screen")
            self.x.key(window, "F11")
            self.expect_full_screen(window)
        # A move asked from outside is still weston's to ignore; the size is taken.
        self.x.key(window, "F11")
        self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        # The manager takes requests in order: once the resize sent after the move has
        # been carried out, the move has been answered too.
        self.x.run("xdotool", "windowmove", window, "300", "200", check=True)
        self.x.run("xdotool", "windowsize", window, "500", "360", check=True)
        resized = wait_for(lambda: self.windowed_geometry(window)[1] == (500, 360))
        self.assertTrue(resized, f"the resize was not carried out: {self.windowed_geometry(window)}")
        self.assertEqual(self.windowed_geometry(window)[0], CREATED_FRAME,
                         "weston now takes position requests: check the window's place there too")

    def is_full_screen(self, window):
        return self.x.client_geometry(window) == FULL_SCREEN

    def settled_windowed_geometry(self, window):
        """The windowed geometry once the manager has finished changing it."""
        self.assertTrue(wait_for(lambda: not self.is_full_screen(window)), "still full screen")
        geometry = steady(lambda: self.windowed_geometry(window))
        self.assertIsNotNone(geometry, "the window did not hold still")
        return geometry

    @unittest.skipUnless(WINDOW_MANAGER and WINDOW_MANAGER != "twm",
                         "only a manager that keeps full screen can change it from outside")
    def test_full_screen_changed_from_outside_then_one_f11_changes_it_back(self):
        window = self.start()
        self.x.run("wmctrl", "-i", "-r", window, "-b", "remove,fullscreen", check=True)
        # Where the manager put the window is where the user found it; F11 comes back there.
        frame, size = self.settled_windowed_geometry(window)
        self.x.key(window, "F11")
        self.expect_full_screen(window)
        self.x.key(window, "F11")
        self.expect_windowed(window, frame, size)
        frame, size = self.settled_windowed_geometry(window)
        self.x.run("wmctrl", "-i", "-r", window, "-b", "add,fullscreen", check=True)
        self.expect_full_screen(window)
        # The manager keeps what it took full screen from, and restores that (weston
        # somewhere else).
        self.x.key(window, "F11")
        self.expect_windowed(window, None if MANAGER_PLACES else frame, size)

    def test_iconic_start_then_f11_changes_what_the_window_really_is(self):
        self.program = self.x.launch(PROGRAM, "-iconic")
        window = self.x.find_window()
        self.assertIsNotNone(window, "the program's window never appeared")
        iconic = wait_for(lambda: "Iconic" in self.x.run("xprop", "-id", window, "WM_STATE"), timeout=5)
        if ICONIFIES:
            self.assertTrue(iconic, f"the window did not start iconic under {WINDOW_MANAGER}")
            self.x.run("wmctrl", "-i", "-a", window, check=True)  # the user brings it back
        shown = wait_for(lambda: "IsViewable" in self.x.run("xwininfo", "-id", window), timeout=10)
        self.assertTrue(shown, "the window was not shown")
        # Whatever state the manager shows it in, it has settled there.
        geometry = steady(lambda: self.x.client_geometry(window))
        self.assertIsNotNone(geometry, "the window did not hold still")
        was_full_screen = geometry == FULL_SCREEN
        self.x.key(window, "F11")
        if was_full_screen:
            self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        else:
            self.expect_full_screen(window)


# Managers that honour a start iconic; i3 and weston map every window shown, and with
# no manager nothing keeps a window iconic.
ICONIFIES = WINDOW_MANAGER not in (None, "i3_floating", "i3_tiled", "weston")


@unittest.skipIf(WINDOW_MANAGER, "the screen is the window's to cover only without a manager")
class ResizedScreenTest(SessionTestCase):
    """Without a manager the program sizes full screen itself, to the screen as it is."""

    screen = (1920, 1200)

    def test_full_screen_covers_the_screen_after_xrandr_makes_it_smaller_and_larger(self):
        program = self.x.launch(PROGRAM)
        try:
            window = self.x.find_window()
            self.assertIsNotNone(window, "the program's window never appeared")
            # Full screen on the screen as it starts, before it changes: else the start's
            # own change could land after the resize, and the window as created pass for
            # the first F11's.
            start = (0, 0) + self.screen
            self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == start),
                            f"expected full screen {start} at start, got {self.x.client_geometry(window)}")
            # A window left larger than the screen still covers it; one left smaller no
            # longer does, and the next F11 makes it cover the screen.
            created = (100, 100, 640, 480)
            for width, height, first, second in ((1280, 1024, created, (0, 0, 1280, 1024)),
                                                 (1920, 1200, (0, 0, 1920, 1200), created)):
                self.x.resize_screen(width, height)
                for expected in (first, second):
                    self.x.key(window, "F11")
                    self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == expected),
                                    f"screen {width}x{height}: expected {expected}, "
                                    f"got {self.x.client_geometry(window)}")
        finally:
            program.kill()
            program.communicate()


if __name__ == "__main__":
    unittest.main(verbosity=2)
