"""The real program under Xvfb, with the window manager named by TUMBLE_WM (none when
unset): full screen at start, exact F11 round trips, exit paths and ignored input."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xsession import FULL_SCREEN, PROGRAM, SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_MANAGER, SessionTestCase, wait_for  # noqa: E402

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
        self.program = self.x.launch(PROGRAM, *args)
        window = self.x.find_window()
        self.assertIsNotNone(window, "the program's window never appeared")
        self.expect_full_screen(window)
        return window

    def expect_full_screen(self, window):
        seen = wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN, timeout=10)
        self.assertTrue(seen, f"not full screen: client at {self.x.client_geometry(window)}")

    def windowed_geometry(self, window):
        """((frame x, frame y), (client width, client height))."""
        x, y, width, height = self.x.windowed_geometry(window)
        return (x, y), (width, height)

    def expect_windowed(self, window, frame, size):
        seen = wait_for(lambda: self.windowed_geometry(window) == (frame, size), timeout=10)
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
        time.sleep(0.5)  # until a frame at the current size has surely been swapped
        shot = self.x.screenshot()
        # The squares all pass through the centre; the corners of a wide screen stay clear.
        self.assertEqual(shot.pixel(SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2), WHITE)
        for corner in ((2, 2), (SCREEN_WIDTH - 3, SCREEN_HEIGHT - 3)):
            self.assertEqual(shot.pixel(*corner), GREY, f"corner {corner}")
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

    def test_full_screen_again_saves_where_the_user_left_the_window(self):
        window = self.start()
        self.x.key(window, "F11")
        self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        self.x.run("xdotool", "windowsize", window, "500", "360", check=True)
        self.x.run("xdotool", "windowmove", window, "300", "200", check=True)
        moved = wait_for(lambda: self.windowed_geometry(window)[1] == (500, 360) and
                         self.windowed_geometry(window)[0] != CREATED_FRAME)
        self.assertTrue(moved, "the window did not take the user's move")
        time.sleep(0.3)
        frame, size = self.windowed_geometry(window)
        for _ in range(3):
            self.x.key(window, "F11")
            self.expect_full_screen(window)
            self.x.key(window, "F11")
            self.expect_windowed(window, frame, size)

    def test_escape_ends_with_status_zero_and_prints_nothing(self):
        window = self.start()
        self.x.key(window, "Escape")
        self.expect_exit(0)

    @unittest.skipUnless(WINDOW_MANAGER, "closing through a window manager needs one")
    def test_closing_through_the_window_manager_ends_with_status_zero(self):
        window = self.start()
        self.x.run("wmctrl", "-i", "-c", window, check=True)
        self.expect_exit(0)

    def test_unknown_arguments_pointer_and_other_keys_change_nothing(self):
        window = self.start("--no-such-option", "extra")
        self.x.key(window, "F11")
        self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        x, y, width, height = self.x.client_geometry(window)
        middle = (str(x + width // 2), str(y + height // 2))
        self.x.run("xdotool", "mousemove", *middle, "click", "1", "click", "3", check=True)
        self.x.run("xdotool", "mousedown", "1", "mousemove", str(x + 20), str(y + 20),
                   "mouseup", "1", check=True)
        self.x.run("xdotool", "mousemove", *middle, "mousemove", str(x + 5), str(y + 5), check=True)
        self.x.key(window, "F1", "F2", "F12", "Left", "Right", "Up", "Down", "a", "q", "x",
                   "space", "Return")
        time.sleep(0.5)
        self.assertIsNone(self.program.poll(), "the program ended")
        self.expect_windowed(window, CREATED_FRAME, CREATED_SIZE)
        self.x.key(window, "F11")
        self.expect_full_screen(window)
        # Frames keep coming: the turning picture differs a moment later.
        first = self.expect_scene_drawn()
        time.sleep(0.3)
        self.assertNotEqual(first.rgb, self.x.screenshot().rgb, "the picture stopped turning")
        self.x.key(window, "Escape")
        self.expect_exit(0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
