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
from xsession import MANAGER_PLACES, MANAGER_TILES, SCREENSHOTS  # noqa: E402

CREATED = (100, 100, 640, 480)

PRESSES = 1000
# Sizes a user dragging a corner wildly passes through, the degenerate ones among them.
STORM_SIZES = [(1, 1), (1, 300), (300, 1), (2, 2), (640, 1), (1, 480), (37, 911),
               (1200, 3), (1, 1), (811, 601), (5, 5)] * 4


class StormTest(SessionTestCase):
    def setUp(self):
        self.started = time.monotonic()
        self.program = self.x.launch(PROGRAM)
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
        tiling manager's tile, where it stays; weston's place with the created size."""
        if MANAGER_TILES:
            self.assertTrue(wait_for(lambda: self.x.client_geometry(self.window) != FULL_SCREEN))
            time.sleep(0.5)
            tile = self.windowed()
            time.sleep(0.5)
            self.expect_geometry(tile, self.windowed)
        elif MANAGER_PLACES:
            self.expect_geometry(CREATED[2:], lambda: self.windowed()[2:])
        else:
            self.expect_geometry(CREATED, self.windowed)

    def expect_geometry(self, expected, measure=None, timeout=20):
        measure = measure or (lambda: self.x.client_geometry(self.window))
        self.assertTrue(wait_for(lambda: measure() == expected, timeout=timeout),
                        f"expected {expected}, got {measure()}; decoration "
                        f"{self.x.frame_extents(self.window)}, "
                        f"{self.x.run('xprop', '-id', self.window, '_NET_WM_STATE').strip()}")

    def expect_picture(self, width, height):
        """The client area shows the scene at its size, judged at pixels whose coverage
        stays the same over the time the screenshot may have been taken."""
        if not SCREENSHOTS:
            return
        time.sleep(0.3)  # a frame at this size has surely been swapped
        left, top, _, _ = self.x.client_geometry(self.window)
        before = (time.monotonic() - self.started) * 1000 - 150
        shot = self.x.screenshot()
        after = (time.monotonic() - self.started) * 1000
        probes = judgements(width, height, before, after, grid=16)
        self.assertGreater(len(probes), 50)
        for px, py, is_covered in probes:
            colour = shot.pixel(left + px, top + py)
            expected = (255, 255, 255) if is_covered else (128, 128, 128)
            self.assertEqual(colour, expected, f"client pixel ({px}, {py})")

    def test_a_thousand_f11_presses(self):
        for burst in range(PRESSES // 100):
            self.x.key(self.window, *["F11"] * 100, delay=2)
            self.assertIsNone(self.program.poll(), f"the program ended after {burst * 100 + 100} presses")
        # An even number of presses: full screen again, then one more gives the created window.
        self.expect_geometry(FULL_SCREEN)
        time.sleep(1)
        self.expect_geometry(FULL_SCREEN)
        self.x.key(self.window, "F11")
        self.expect_created_window()
        self.expect_picture(*self.x.client_geometry(self.window)[2:])
        self.x.key(self.window, "F11")
        self.expect_geometry(FULL_SCREEN)
        self.expect_picture(SCREEN_WIDTH, SCREEN_HEIGHT)

    @unittest.skipIf(MANAGER_TILES, "a tiled window's size is the tiling's: i3 ignores resizes")
    def test_resize_storm_down_to_a_pixel(self):
        self.x.key(self.window, "F11")
        self.expect_created_window()
        for width, height in STORM_SIZES:
            self.x.run("xdotool", "windowsize", self.window, str(width), str(height), check=True)
        self.assertIsNone(self.program.poll(), "the program ended")
        for width, height in [(1, 1), (1, 1)] + [(500, 400)]:
            self.x.run("xdotool", "windowsize", "--sync", self.window, str(width), str(height))
            self.expect_geometry((width, height), lambda: self.x.client_geometry(self.window)[2:])
        self.expect_picture(500, 400)
        self.x.key(self.window, "Escape")
        self.program.communicate(timeout=10)
        self.assertEqual(self.program.returncode, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
