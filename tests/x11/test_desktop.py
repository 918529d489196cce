"""The real program as the desktop sees it, bare or under a window manager: the window
found by its class, with its process, machine and icon, and managers' rules for the
class applied; -geometry giving the window F11
leaves full screen for, its offsets from the right and bottom counting the frame;
and -iconic starting as an icon without holding the program up,
closable while iconic, drawing nothing while iconic and drawing and answering keys once
restored."""

import os
import re
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xsession import FULL_SCREEN, PROGRAM, SAMPLES, WINDOW_MANAGER, SessionTestCase, XSession, near, steady, wait_for  # noqa: E402
from xsession import SCREEN_HEIGHT, SCREEN_WIDTH  # noqa: E402

BLACK = (0, 0, 0)  # the sample's centre texel, opaque in all three squares
WINDOW_ICON_SIZES = (16, 32, 48)


def end(program):
    """Kills a program a failed test left running."""
    if program.poll() is None:
        program.kill()
        program.communicate()


class DesktopTest(SessionTestCase):
    def start(self, *args):
        self.program = self.x.launch(PROGRAM, *args, cwd=SAMPLES)
        self.addCleanup(end, self.program)
        found = wait_for(lambda: self.x.run("xdotool", "search", "--class", "tumble").split(), timeout=10)
        self.assertTrue(found, "no window of class tumble appeared")
        self.assertEqual(len(found), 1, f"more than one window of class tumble: {found}")
        return found[0]

    def expect_ends_silently(self):
        out, err = self.program.communicate(timeout=10)
        self.assertEqual((self.program.returncode, out, err), (0, "", ""))

    def shows_picture(self):
        x, y, width, height = self.x.client_geometry(self.window)
        return near(self.x.screenshot().pixel(x + width // 2, y + height // 2), BLACK)

    def property_values(self, window, name):
        """The 32-bit items of a property, as numbers."""
        text = self.x.run("xprop", "-id", window, "-notype", "-f", name, "32c", " = $0+", name)
        return [int(value, 0) for value in re.findall(r"-?(?:0x)?[0-9a-f]+", text.split("=", 1)[1])]

    def test_window_identity(self):
        window = self.start()
        text = self.x.run("xprop", "-id", window, "WM_CLASS", "_NET_WM_PID", "WM_CLIENT_MACHINE", "WM_NAME")
        self.assertIn('WM_CLASS(STRING) = "tumble", "Tumble"', text)
        self.assertIn(f"_NET_WM_PID(CARDINAL) = {self.program.pid}", text)
        self.assertIn(f'WM_CLIENT_MACHINE(STRING) = "{socket.gethostname()}"', text)
        self.assertRegex(text, r"(?m)^WM_NAME\(STRING\) = (\"\")?$")  # the title stays empty

        icon = self.property_values(window, "_NET_WM_ICON")
        sizes = []
        while icon:
            width, height, icon = icon[0], icon[1], icon[2:]
            pixels, icon = icon[:width * height], icon[width * height:]
            self.assertEqual(len(pixels), width * height, "the icon property ends inside a picture")
            sizes.append((width, height))
            # A see-through corner, an opaque centre: a picture, not a filled square.
            self.assertEqual(pixels[0] >> 24, 0, f"{width}x{height}: corner not transparent")
            self.assertEqual(pixels[(height // 2) * width + width // 2] >> 24, 255,
                             f"{width}x{height}: centre not opaque")
        self.assertEqual(sizes, [(s, s) for s in WINDOW_ICON_SIZES])
        self.x.key(window, "Escape")
        self.expect_ends_silently()

    def test_geometry_sets_the_window_f11_gives(self):
        # Each form once: size and position, size alone (at 100,100), position alone (640x480).
        for geometry, frame, size in (("300x200+500+400", (500, 400), (300, 200)),
                                      ("=320x240", (100, 100), (320, 240)),
                                      ("+50+60", (50, 60), (640, 480))):
            with self.subTest(geometry=geometry):
                self.window = window = self.start("-geometry", geometry)
                self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN, timeout=10),
                                f"did not start full screen: {self.x.client_geometry(window)}")
                self.x.key(window, "F11")
                expected = (*frame, *size)
                self.assertTrue(wait_for(lambda: self.x.windowed_geometry(window) == expected, timeout=10),
                                f"F11 gave {self.x.windowed_geometry(window)}, not {expected}")
                self.x.key(window, "Escape")
                self.expect_ends_silently()

    def test_geometry_from_the_far_edges_counts_the_frame(self):
        # The frame's right and bottom edges that far from the screen's: -0-0 is the corner,
        # frame and all, under a manager that decorates the window.
        for geometry, (right, bottom) in (("300x200-0-0", (0, 0)), ("300x200-30-40", (30, 40))):
            with self.subTest(geometry=geometry):
                self.window = window = self.start("-geometry", geometry)
                self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN, timeout=10),
                                f"did not start full screen: {self.x.client_geometry(window)}")
                self.x.key(window, "F11")

                def frame_edges():
                    x, y, width, height = self.x.client_geometry(window)
                    _, right_side, _, bottom_side = self.x.frame_extents(window)
                    return (width, height), (SCREEN_WIDTH - (x + width + right_side),
                                             SCREEN_HEIGHT - (y + height + bottom_side))
                expected = ((300, 200), (right, bottom))
                self.assertTrue(wait_for(lambda: frame_edges() == expected, timeout=10),
                                f"F11 gave (size, frame's room to the right and below) {frame_edges()}, "
                                f"not {expected}")
                self.x.key(window, "Escape")
                self.expect_ends_silently()

    @unittest.skipUnless(os.environ.get("TUMBLE_SWAP_LOG_LIBRARY"), "needs the swap log library")
    def test_no_frame_smaller_than_the_screen_is_shown_before_the_first_full_screen_one(self):
        log = os.path.join(self.x.home, "swaps")
        self.program = self.x.launch(PROGRAM, cwd=SAMPLES, extra_env={
            "LD_PRELOAD": os.environ["TUMBLE_SWAP_LOG_LIBRARY"], "TUMBLE_SWAP_LOG": log})
        self.addCleanup(end, self.program)
        full_screen = f"{FULL_SCREEN[2]}x{FULL_SCREEN[3]}"

        def swaps():
            with open(log) if os.path.exists(log) else open(os.devnull) as f:
                return f.read().split()
        self.assertTrue(wait_for(lambda: full_screen in swaps(), timeout=10),
                        f"no full-screen frame swapped: {swaps()[:10]}")
        self.assertEqual(swaps()[0], full_screen, f"frames swapped first: {swaps()[:10]}")

    def test_refused_geometry_is_named_in_one_line_and_the_standard_window_used(self):
        # Not of the form; out of X11's range; larger than the GL draws (llvmpipe: 16384),
        # which crashed the driver at the first frame; no value at all.
        in_range = "W and H from 1 to 32767, X and Y from 0 to 32767"
        for arguments, said in ((["-geometry", "300x200+5"], "-geometry 300x200+5: not of the form WxH+X+Y"),
                                (["-geometry", "0x0"], f"-geometry 0x0: out of range: {in_range}"),
                                (["-geometry", "99999x99999"], f"-geometry 99999x99999: out of range: {in_range}"),
                                (["-geometry", "32767x32767"], "-geometry 32767x32767: out of range: this GL draws"),
                                (["-geometry"], "-geometry: no value; it takes WxH+X+Y")):
            with self.subTest(arguments=arguments):
                window = self.start(*arguments)
                self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN, timeout=10))
                self.x.key(window, "F11")
                self.assertTrue(wait_for(lambda: self.x.windowed_geometry(window) == (100, 100, 640, 480),
                                         timeout=10), f"F11 gave {self.x.windowed_geometry(window)}")
                self.x.key(window, "Escape")
                out, err = self.program.communicate(timeout=10)
                self.assertEqual((self.program.returncode, out), (0, ""))
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith("tumble: " + said), err)

    @unittest.skipUnless(WINDOW_MANAGER, "with no manager nothing keeps a window iconic")
    def test_iconic_start_closes_while_iconic(self):
        window = self.start("-iconic")
        self.assertTrue(wait_for(lambda: "Iconic" in self.x.run("xprop", "-id", window, "WM_STATE")),
                        "the window did not become iconic")
        # The program is not held up: the manager's close reaches it while it is an icon.
        self.x.run("wmctrl", "-i", "-c", window, check=True)
        self.expect_ends_silently()

    @unittest.skipUnless(WINDOW_MANAGER, "with no manager nothing keeps a window iconic")
    @unittest.skipUnless(os.environ.get("TUMBLE_SWAP_LOG_LIBRARY"), "needs the swap log library")
    def test_no_frame_is_swapped_while_iconic_and_frames_come_again_once_restored(self):
        log = os.path.join(self.x.home, "swaps")
        self.program = self.x.launch(PROGRAM, "-iconic", cwd=SAMPLES, extra_env={
            "LD_PRELOAD": os.environ["TUMBLE_SWAP_LOG_LIBRARY"], "TUMBLE_SWAP_LOG": log})
        self.addCleanup(end, self.program)
        window = self.x.find_window()
        self.assertIsNotNone(window, "the program's window never appeared")
        self.assertTrue(wait_for(lambda: "Iconic" in self.x.run("xprop", "-id", window, "WM_STATE")),
                        "the window did not become iconic")

        def swaps():
            with open(log) if os.path.exists(log) else open(os.devnull) as f:
                return len(f.read().split())
        # Frames drawn before the manager made it an icon may still be on their way.
        iconic = steady(swaps, samples=6, interval=0.1, timeout=10)
        self.assertIsNotNone(iconic, f"frames kept coming while iconic: {swaps()} so far")
        time.sleep(1)
        self.assertEqual(swaps(), iconic, "frames were swapped while iconic")
        self.x.run("wmctrl", "-i", "-a", window, check=True)  # the user brings it back
        self.assertTrue(wait_for(lambda: swaps() > iconic + 10, timeout=10),
                        f"frames did not come again once restored: {swaps() - iconic}")
        self.x.key(window, "Escape")
        self.expect_ends_silently()

    @unittest.skipUnless(WINDOW_MANAGER, "with no manager nothing keeps a window iconic")
    def test_iconic_start_then_restored_draws_and_answers_keys(self):
        self.window = window = self.start("-iconic")
        self.assertTrue(wait_for(lambda: "Iconic" in self.x.run("xprop", "-id", window, "WM_STATE")),
                        "the window did not become iconic")
        time.sleep(0.5)
        self.x.run("wmctrl", "-i", "-a", window, check=True)  # the user brings it back
        self.assertTrue(wait_for(lambda: "IsViewable" in self.x.run("xwininfo", "-id", window)),
                        "the window was not shown again")
        self.assertTrue(wait_for(self.shows_picture, timeout=10), "no picture after restoring")
        full_screen = self.x.client_geometry(window) == FULL_SCREEN
        self.x.key(window, "F11")
        if full_screen:
            self.assertTrue(wait_for(lambda: self.x.windowed_geometry(window) == (100, 100, 640, 480), timeout=10),
                            f"F11 after restoring gave {self.x.windowed_geometry(window)}")
        else:
            self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN, timeout=10),
                            f"F11 after restoring gave {self.x.client_geometry(window)}")
        self.assertTrue(wait_for(self.shows_picture, timeout=10), "no picture after F11")
        self.x.key(window, "Escape")
        self.expect_ends_silently()


# A rule for the class in each manager's own configuration, and how to see it applied.
CLASS_RULES = {
    "openbox": ("rc.xml", '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">'
                '<applications><application class="Tumble"><layer>above</layer></application>'
                '</applications></openbox_config>\n', ["openbox", "--sm-disable", "--config-file"]),
    "i3": ("i3.config", '# i3 config file (v4)\nfont pango:monospace 8\n'
           'for_window [class="Tumble"] mark tumble\n', ["i3", "-c"]),
}


@unittest.skipIf(WINDOW_MANAGER, "each case starts its manager with a configuration of its own")
class ClassRuleTest(unittest.TestCase):
    """A manager reads a window's class as it takes the window in: the class must be
    there before the window is first shown for the user's rules to apply."""

    def rule_applied(self, manager, x):
        if manager == "openbox":
            window = x.run("xdotool", "search", "--class", "tumble").split()
            return window and "_NET_WM_STATE_ABOVE" in x.run("xprop", "-id", window[0], "_NET_WM_STATE")
        return '"tumble"' in x.run("i3-msg", "-t", "get_marks")

    def test_a_managers_rule_for_the_class_applies(self):
        for manager, (name, text, command) in CLASS_RULES.items():
            with self.subTest(manager=manager), XSession() as x:
                config = os.path.join(x.home, name)
                with open(config, "w") as f:
                    f.write(text)
                wm = subprocess.Popen([*command, config], env=x.env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
                try:
                    self.assertTrue(wait_for(lambda: "window id #" in x.run(
                        "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"), timeout=20), f"{manager} did not start")
                    program = x.launch(PROGRAM, cwd=SAMPLES)
                    try:
                        self.assertTrue(wait_for(lambda: self.rule_applied(manager, x), timeout=10),
                                        f"{manager}'s rule for class Tumble was not applied")
                    finally:
                        end(program)
                finally:
                    wm.kill()
                    wm.wait()


if __name__ == "__main__":
    unittest.main(verbosity=2)
