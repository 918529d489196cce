"""A user hammering the window, under the window manager named by TUMBLE_WM (none when
unset): a thousand F11 presses in quick succession, then a storm of resizes down to a
single pixel. The program stays alive, the geometry ends exact and the picture right."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from scene_geometry import judgements  # noqa: E402
from xsession import FULL_SCREEN, PROGRAM, SCREEN_HEIGHT, SCREEN_WIDTH, SessionTestCase, wait_for  # noqa: E402
from xsession import FRAME_AGE_MS, MANAGER_TILES, SCREENSHOTS, WINDOW_MANAGER, near, steady, still_for_a_user  # noqa: E402

CREATED = (100, 100, 640, 480)

PRESSES = 1000
# Sizes a user dragging a corner wildly passes through, the degenerate ones among them.
STORM_SIZES = [(1, 1), (1, 300), (300, 1), (2, 2), (640, 1), (1, 480), (37, 911),
               (1200, 3), (1, 1), (811, 601), (5, 5)] * 4
# Under metacity a burst of keys does not arrive one for one, so its parity says nothing:
# some are lost while it changes the window (981 to 986 of 1000 measured), before any
# client sees them, as a separate xev shows. Everywhere else all 1000 arrive.
KEYS_ARRIVE_ONE_FOR_ONE = WINDOW_MANAGER != "metacity"
# How often a size is asked for before the manager counts as refusing it.
REQUESTS_BEFORE_REFUSAL = 3
# Looks at a window that must hold still: this many, 0.1 s apart.
STILL_SAMPLES = 10
# Loaded into the program, it tells when the program's clock started and when each frame
# was swapped (tests/slow/swap_log.c).
SWAP_LOG_LIBRARY = os.environ.get("TUMBLE_SWAP_LOG_LIBRARY")


class StormTest(SessionTestCase):
    def setUp(self):
        # The program's clock starts after exec and the loading of its libraries, which on
        # a busy machine may take longer than a frame may be old: the picture would turn
        # behind the launch's clock. The library's own load time is just before it.
        self.started = time.monotonic()
        self.swap_times = os.path.join(self.x.home, "swap-times")
        loaded = os.path.join(self.x.home, "loaded-at")
        for path in (self.swap_times, loaded):
            if os.path.exists(path):
                os.remove(path)
        extra_env = {"LD_PRELOAD": SWAP_LOG_LIBRARY, "TUMBLE_SWAP_TIMES": self.swap_times,
                     "TUMBLE_LOADED_AT": loaded} if SWAP_LOG_LIBRARY else None
        self.program = self.x.launch(PROGRAM, extra_env=extra_env)
        if SWAP_LOG_LIBRARY:
            self.assertTrue(wait_for(lambda: os.path.exists(loaded) and os.path.getsize(loaded) > 0, timeout=60),
                            "the program never started")
            with open(loaded) as f:
                self.started = int(f.read()) / 1000
        self.window = self.x.find_window()
        self.assertIsNotNone(self.window, "the program's window never appeared")
        self.expect_geometry(FULL_SCREEN)

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
        self.program.communicate()

    def windowed(self):
        return self.x.windowed_geometry(self.window)

    def expect_created_window(self):
        """The window as created, as far as the manager leaves that to the program: a
        tiling manager's tile, where it stays."""
        if MANAGER_TILES:
            self.assertTrue(wait_for(lambda: self.x.client_geometry(self.window) != FULL_SCREEN))
            self.expect_still(steady(self.windowed), self.windowed)
        else:
            self.expect_geometry(CREATED, self.windowed)

    def expect_geometry(self, expected, measure=None, timeout=20):
        measure = measure or (lambda: self.x.client_geometry(self.window))
        self.assertTrue(wait_for(lambda: measure() == expected, timeout=timeout),
                        f"expected {expected}, got {measure()}; decoration "
                        f"{self.x.frame_extents(self.window)}, "
                        f"{self.x.run('xprop', '-id', self.window, '_NET_WM_STATE').strip()}")

    def expect_still(self, expected, measure=None):
        """The geometry reaches expected and holds still there."""
        measure = measure or (lambda: self.x.client_geometry(self.window))
        self.expect_geometry(expected, measure)
        held = steady(measure, samples=STILL_SAMPLES)
        self.assertEqual(held, expected, "the window moved on")

    def resize_as_a_user(self, width, height):
        """Sizes the client area as a user dragging a corner would, and waits for it. A
        manager still working through a storm may drop a request (fluxbox did, once in
        many runs: the client stayed at the storm's last size); a user drags again, so
        the request is made again before the size counts as refused. A program that
        fought the size would ask for its own, which no repeat makes go away."""
        def size():
            return self.x.client_geometry(self.window)[2:]
        for _ in range(REQUESTS_BEFORE_REFUSAL):
            self.x.run("xdotool", "windowsize", self.window, str(width), str(height))
            if wait_for(lambda: size() == (width, height), timeout=5):
                return
        manager = self.x.manager
        self.fail(f"expected {(width, height)}, got {size()}; decoration {self.x.frame_extents(self.window)}, "
                  f"{self.x.run('xprop', '-id', self.window, '_NET_WM_STATE').strip()}, manager "
                  f"{'running' if manager is None or manager.poll() is None else 'ended'}")

    def expect_picture(self, width, height):
        """The client area shows the scene at its size, judged at pixels whose coverage
        stays the same over the time the screenshot may have been taken."""
        if not SCREENSHOTS:
            return
        left, top, _, _ = self.x.client_geometry(self.window)

        def wrong_pixels():
            """The probes that show the wrong colour; None where too few can be judged (the
            frame on the screen may be from a long while ago), to be taken again."""
            shot_start = time.monotonic()
            shot = self.x.screenshot()
            after = (time.monotonic() - self.started) * 1000
            before = (self.earliest_frame_shown(shot_start) - self.started) * 1000
            probes = judgements(width, height, before, after, grid=16)
            if len(probes) <= 50:
                return None
            return [(px, py, shot.pixel(left + px, top + py), expected)
                    for px, py, is_covered in probes
                    for expected in [(255, 255, 255) if is_covered else (128, 128, 128)]
                    if not near(shot.pixel(left + px, top + py), expected)]
        # Until a frame at this size is swapped the screen shows an older one.
        right = wait_for(lambda: wrong_pixels() == [], timeout=10)
        self.assertTrue(right, f"client pixels (x, y, seen, expected): {(wrong_pixels() or [])[:5]}")

    def earliest_frame_shown(self, shot_start):
        """The earliest time the frame a screenshot begun at shot_start shows can have been
        drawn at: up to FRAME_AGE_MS before the shot, or, where frames come late (a busy
        machine), no earlier than the swap before the last one swapped by then."""
        earliest = shot_start - FRAME_AGE_MS / 1000
        if os.path.exists(self.swap_times):
            with open(self.swap_times) as f:
                swaps = [int(line) / 1000 for line in f.read().split()]
            swaps = [t for t in swaps if t <= shot_start]
            if len(swaps) >= 2:
                earliest = min(earliest, swaps[-2])
        return earliest

    def test_a_thousand_f11_presses(self):
        for burst in range(PRESSES // 100):
            self.x.key(self.window, *["F11"] * 100, delay=2)
            self.assertIsNone(self.program.poll(), f"the program ended after {burst * 100 + 100} presses")
        if KEYS_ARRIVE_ONE_FOR_ONE:
            # An even number of presses: full screen again, and staying so.
            self.expect_still(FULL_SCREEN)
            full_screen = True
        else:
            # Whichever state the presses that arrived leave, the window settles in it.
            geometry = steady(lambda: self.x.client_geometry(self.window), samples=STILL_SAMPLES)
            self.assertIsNotNone(geometry, "the window did not settle")
            full_screen = geometry == FULL_SCREEN
            if not full_screen:
                self.expect_created_window()
        # From there one press gives the other state exactly, and one more gives it back.
        for _ in range(2):
            self.x.key(self.window, "F11")
            if full_screen:
                self.expect_created_window()
                self.expect_picture(*self.x.client_geometry(self.window)[2:])
            else:
                self.expect_geometry(FULL_SCREEN)
                self.expect_picture(SCREEN_WIDTH, SCREEN_HEIGHT)
            full_screen = not full_screen

    def test_f11_as_soon_as_the_window_holds_still_for_0_6_s(self):
        """A user pressing again as soon as the window has held still for 0.6 s (where
        frames are slow, by the frames placing it takes longer): where it holds still is
        where it must be, with the picture drawn at that size."""
        def held():
            geometry = still_for_a_user(lambda: (self.x.client_geometry(self.window), self.windowed()), 0.6)
            self.assertIsNotNone(geometry, "the window did not hold still")
            return geometry
        held()
        tile = None
        for cycle in range(7):
            self.x.key(self.window, "F11")
            client, windowed = held()
            if MANAGER_TILES:
                tile = tile or windowed
            self.assertEqual(windowed, tile or CREATED, f"cycle {cycle}: held still elsewhere")
            self.expect_picture(*client[2:])
            self.x.key(self.window, "F11")
            client, _ = held()
            self.assertEqual(client, FULL_SCREEN, f"cycle {cycle}: held still out of full screen")
            self.expect_picture(SCREEN_WIDTH, SCREEN_HEIGHT)

    @unittest.skipIf(MANAGER_TILES, "a tiled window's size is the tiling's: i3 ignores resizes")
    def test_resize_storm_down_to_a_pixel(self):
        self.x.key(self.window, "F11")
        self.expect_created_window()
        for width, height in STORM_SIZES:
            self.x.run("xdotool", "windowsize", self.window, str(width), str(height), check=True)
        self.assertIsNone(self.program.poll(), "the program ended")
        for width, height in [(1, 1), (1, 1)] + [(500, 400)]:
            self.resize_as_a_user(width, height)
        self.expect_picture(500, 400)
        self.x.key(self.window, "Escape")
        self.program.communicate(timeout=10)
        self.assertEqual(self.program.returncode, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
