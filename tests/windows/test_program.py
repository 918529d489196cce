"""The real tumble.exe under Wine, on a private Xvfb with no window manager: --help and
--version answered on stdout; full screen from 0,0 at start, F11 round trips that
restore the frame Windows reports exactly, the picture on the screen, and Esc ending it
with status 0 and nothing printed, though Wine hands it a DISPLAY; pictures named in any
script shown, with the manifest and without. Then the same at
twice the usual DPI: full screen still covers the whole screen and the window is 640x480
of the screen's own pixels."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "x11"))
sys.path.insert(0, os.path.dirname(__file__))
from pe_resources import PeFile  # noqa: E402
from xsession import FULL_SCREEN, PROGRAM, SAMPLES, XSession, near, steady, wait_for  # noqa: E402

WINDOW_RECT = os.environ.get("TUMBLE_WINDOW_RECT", "window_rect.exe")
VERSION = os.environ.get("TUMBLE_VERSION", "")
CREATED_FRAME = (100, 100)
CREATED_SIZE = (640, 480)
GREY, BLACK = (128, 128, 128), (0, 0, 0)


# Where Windows keeps the screen's DPI, as its display settings' scale sets it.
DPI_KEY = r"HKCU\Control Panel\Desktop"


class WineSession(unittest.TestCase):
    """The program under Wine on a display of its own, at the screen DPI given (Windows'
    own 96 when None)."""
    LOG_PIXELS = None

    @classmethod
    def setUpClass(cls):
        if "WINEPREFIX" not in os.environ:
            raise unittest.SkipTest("WINEPREFIX is not set; scripts/windows/test prepares one")
        cls.x = XSession(None)
        # Wine's desktop process belongs to the display it was first started on, so
        # this session gets a wineserver of its own (ctest runs this test alone); the
        # DPI, too, is read when the server's desktop starts.
        cls.wine("wineserver", "-k")
        cls.wine("wineserver", "-w")
        if cls.LOG_PIXELS:
            cls.set_log_pixels(cls.LOG_PIXELS)
        cls.wine("wineserver", "-p")

    @classmethod
    def tearDownClass(cls):
        if cls.LOG_PIXELS:
            cls.set_log_pixels(None)
        cls.wine("wineserver", "-k")
        cls.x.close()

    @classmethod
    def set_log_pixels(cls, dpi):
        """Sets the DPI in the prefix (None: back to the default), written out before
        the next server starts."""
        if dpi:
            command = ("add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
        else:
            command = ("delete", DPI_KEY, "/v", "LogPixels", "/f")
        status, text = cls.wine("wine", "reg", *command)
        if status != 0:
            raise RuntimeError(f"reg {' '.join(command)}: {text}")
        cls.wine("wineserver", "-k")
        cls.wine("wineserver", "-w")

    @classmethod
    def wine(cls, *command):
        # Into files, never pipes: Wine's background services keep a pipe open after
        # the command has ended.
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(command, env=cls.x.env, stdout=out, stderr=subprocess.STDOUT,
                                    timeout=60)
            out.seek(0)
            return result.returncode, out.read().decode(errors="replace")

    def start(self, *args, program=PROGRAM, cwd=SAMPLES):
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        self.program = subprocess.Popen(["wine", program, *args], cwd=cwd, env=self.x.env,
                                        stdout=self.out, stderr=self.err)
        self.addCleanup(self.stop, self.program, self.out, self.err)

    @staticmethod
    def stop(program, out, err):
        if program.poll() is None:
            program.kill()
            program.wait()
        out.close()
        err.close()

    def find_window(self):
        """The X window Wine made for the program's window, not its input-method one: that
        is 1x1 and may still be unnamed when first seen, where the program's is made at
        the size the window was created with."""
        def search():
            tree = self.x.run("xwininfo", "-root", "-tree")
            for line in tree.splitlines():
                if ('("tumble.exe" "tumble.exe")' in line and "Default IME" not in line and
                        " 1x1+" not in line):
                    return line.split()[0]
            return None
        return wait_for(search, timeout=20)

    def rects(self):
        """(frame x, y, width, height), (client x, y, width, height) as Windows has them."""
        status, text = self.wine("wine", WINDOW_RECT)
        lines = [line.split() for line in text.splitlines() if line.startswith("frame ")]
        if status != 0 or not lines or len(lines[0]) != 10:
            print(f"window_rect: status {status}: {text!r}", file=sys.stderr)
            return None
        fields = lines[0]
        numbers = [int(n) for n in fields[1:5] + fields[6:10]]
        return tuple(numbers[:4]), tuple(numbers[4:])

    def expect_rects(self, wanted, what):
        def matching():
            rects = self.rects()
            return rects if rects and wanted(*rects) else None
        rects = wait_for(matching, timeout=10, interval=0.1)
        self.assertIsNotNone(rects, f"{what}: frame and client are {self.rects()}")
        return rects

    def expect_full_screen(self, window):
        self.expect_rects(lambda frame, client: frame == client == FULL_SCREEN, "not full screen")
        # Without a window manager the X window is the client area alone; Wine sizes
        # it a moment after Windows has the new rectangle.
        seen = wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN, timeout=5)
        self.assertTrue(seen, f"the X window is at {self.x.client_geometry(window)}")

    def expect_windowed(self, window):
        frame, client = self.expect_rects(
            lambda frame, client: frame[:2] == CREATED_FRAME and client[2:] == CREATED_SIZE,
            f"expected the frame at {CREATED_FRAME} with a {CREATED_SIZE} client area")
        # The frame holds the client area, and the X server shows the client where Windows says.
        self.assertTrue(frame[0] <= client[0] and frame[1] <= client[1] and
                        client[0] + client[2] <= frame[0] + frame[2] and
                        client[1] + client[3] <= frame[1] + frame[3], (frame, client))
        seen = wait_for(lambda: self.x.client_geometry(window) == client, timeout=5)
        self.assertTrue(seen, f"Windows has the client at {client}, X at {self.x.client_geometry(window)}")
        # Landed, not passing by: unchanged over looks that span longer than the program
        # waits on a request left unanswered, so any correction would show.
        held = steady(self.rects, samples=6, interval=0.25)
        self.assertEqual(held, (frame, client), "the window moved on after landing")
        return frame, client

    def expect_picture(self, client):
        """Grey corners and the sample's black centre, the texel all three squares share."""
        x, y, width, height = client
        centre = (x + width // 2, y + height // 2)

        def textured():
            # The screen shows the previous size's frame until one at this size is swapped.
            shot = self.x.screenshot()
            return shot if near(shot.pixel(*centre), BLACK) else None
        shot = wait_for(textured, timeout=5)
        self.assertIsNotNone(shot, f"the centre {centre} never showed the texture")
        for corner in ((x + 2, y + 2), (x + width - 3, y + 2), (x + 2, y + height - 3),
                       (x + width - 3, y + height - 3)):
            self.assertTrue(near(shot.pixel(*corner), GREY), f"{corner}: {shot.pixel(*corner)}")

    def expect_exit(self):
        """Status 0, and what the program printed on stdout and stderr."""
        try:
            self.program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")
        self.assertEqual(self.program.returncode, 0)
        self.out.seek(0)
        self.err.seek(0)
        return self.out.read().decode(errors="replace"), self.err.read().decode(errors="replace")

    def expect_silent_exit(self):
        out, err = self.expect_exit()
        self.assertEqual(out, "")
        # Wine passes DISPLAY on to the program, which must not hand it to the toolkit
        # as a Windows display name: not one line, the toolkit's included.
        self.assertEqual(err.splitlines(), [], "the program printed something")


class WineProgramTest(WineSession):
    def test_help_and_version_open_no_window(self):
        for option, expected in (("--help", "Once installed, the sample pictures are beside tumble.exe"),
                                 ("--version", f"tumble {VERSION}\n")):
            with self.subTest(option=option):
                with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                    status = subprocess.run(["wine", PROGRAM, option], env=self.x.env, stdout=out,
                                            stderr=err, timeout=60).returncode
                    out.seek(0)
                    err.seek(0)
                    self.assertEqual(status, 0)
                    self.assertIn(expected, out.read().decode().replace("\r\n", "\n"))
                    self.assertEqual(err.read(), b"")

    def test_full_screen_f11_round_trips_and_escape(self):
        self.start()
        window = self.find_window()
        self.assertIsNotNone(window, "the program's window never appeared")
        self.expect_full_screen(window)
        self.expect_picture(FULL_SCREEN)
        first = None
        for cycle in range(10):
            self.x.key(window, "F11")
            frame, client = self.expect_windowed(window)
            # Every round trip lands on the same rectangles: no drift.
            if first is None:
                first = (frame, client)
                self.expect_picture(client)
            self.assertEqual((frame, client), first, f"cycle {cycle}")
            self.x.key(window, "F11")
            self.expect_full_screen(window)
        self.x.key(window, "Escape")
        self.expect_silent_exit()

    def test_pictures_named_in_any_script(self):
        """The sample pair renamed in Cyrillic, Japanese and beyond the Basic Multilingual
        Plane, named on the command line in a folder without 1024.bmp: the picture shows
        and --info has read both. Then the same with the manifest hidden from Windows, whose
        ANSI code page (1252 here) then holds none of those letters."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        names = {"1024.bmp": "фото 写真.bmp", "1024a.bmp": "\U0001F30Da.bmp"}
        for sample, name in names.items():
            shutil.copyfile(os.path.join(SAMPLES, sample), os.path.join(folder.name, name))
        # The X window's class is the .exe's name, which the search looks for.
        unmanifested = os.path.join(folder.name, "without manifest", "tumble.exe")
        os.mkdir(os.path.dirname(unmanifested))
        with open(PROGRAM, "rb") as source, open(unmanifested, "wb") as copy:
            copy.write(PeFile(source.read()).without_manifest())
        for program in (PROGRAM, unmanifested):
            with self.subTest(program=program):
                self.start("--info", *names.values(), program=program, cwd=folder.name)
                window = self.find_window()
                self.assertIsNotNone(window, "the program's window never appeared")
                self.expect_full_screen(window)
                self.expect_picture(FULL_SCREEN)
                self.x.key(window, "Escape")
                out, err = self.expect_exit()
                self.assertEqual(err, "")
                for role, name in zip(("colour:", "alpha:"), names.values()):
                    read = re.compile(re.escape(role) + r" +" + re.escape(name) + r": \d+x\d+, ")
                    self.assertTrue(any(read.match(line) for line in out.splitlines()),
                                    f"{role} {name} not read: {out!r}")


class RaisedDpiTest(WineSession):
    """At 192 dpi (a 200% scale) the program, DPI-aware by its manifest, still covers the
    whole screen, and its window is 640x480 pixels of the screen. Wine gives every program
    the screen's own pixels, manifest or not, so this shows that nothing in the program
    scales; that Windows itself would stretch a program without the manifest it cannot
    show."""
    LOG_PIXELS = 192

    def test_full_screen_covers_the_screen_and_the_window_is_640x480_pixels(self):
        status, text = self.wine("wine", WINDOW_RECT, "--dpi")
        self.assertEqual((status, text.strip()), (0, f"dpi {self.LOG_PIXELS}"), "the raised DPI is not in force")
        self.start()
        window = self.find_window()
        self.assertIsNotNone(window, "the program's window never appeared")
        self.expect_full_screen(window)
        self.expect_picture(FULL_SCREEN)
        self.x.key(window, "F11")
        frame, client = self.expect_windowed(window)
        self.expect_picture(client)
        self.x.key(window, "F11")
        self.expect_full_screen(window)
        self.x.key(window, "Escape")
        self.expect_silent_exit()


if __name__ == "__main__":
    unittest.main(verbosity=2)
