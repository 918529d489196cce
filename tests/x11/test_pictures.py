"""The real program started in a folder of its own with good, missing and corrupt
bitmaps: what it shows, and that a bitmap it cannot read costs exactly one line; and
with its reads made slow or failing: white squares while it reads, Esc at once, and
the picture read so far after a read error."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xsession import PROGRAM, SAMPLES, SCREEN_HEIGHT, SCREEN_WIDTH, SessionTestCase, bmp24  # noqa: E402

CENTRE = (SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2)
CORNER = (2, 2)
GREY, WHITE, BLACK = (128, 128, 128), (255, 255, 255), (0, 0, 0)
CORRUPT = b"BM" + b"\x07" * 40  # a bitmap header that says nothing sane
SLOW_READS = os.environ.get("TUMBLE_SLOW_READS")
FAILING_MACHINE = os.environ.get("TUMBLE_FAILING_MACHINE")


def slowed(**settings):
    """The environment that preloads the slow-reads shim with these settings."""
    env = {"LD_PRELOAD": SLOW_READS}
    # A sanitized program checks that its runtime comes first; here it is inside it.
    env["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    env.update({name: str(value) for name, value in settings.items()})
    return env


class PicturesTest(SessionTestCase):
    window_manager = None  # what the program shows does not depend on one

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tumble-pictures-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def put(self, name, sample=None, content=None):
        path = os.path.join(self.folder, name)
        if sample:
            shutil.copy(os.path.join(SAMPLES, sample), path)
        else:
            with open(path, "wb") as f:
                f.write(content)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Without a manager the server paints the root where a window has gone: in a
        # colour no run shows, what the last program drew cannot pass for this one's.
        cls.x.run("xsetroot", "-solid", "#ff0000", check=True)

    def run_and_look(self, expected, env=None):
        """Starts the program in the folder; returns (centre, corner, stderr lines), the
        two pixels once they show expected or, failing that, as last seen. A list of
        expectations must be shown in turn."""
        # A frame drawn before the program has taken its new size is grey at the centre;
        # the corner is red until a frame at full size is swapped.
        seen, out, err = self.run_and_watch([], self.folder, lambda shot: (shot.pixel(*CENTRE), shot.pixel(*CORNER)),
                                            expected, extra_env=env)
        self.assertEqual(out, "")
        return seen + (err.splitlines(),)

    # The sample's centre is the black bar of its "F"; all three squares pass through
    # the centre with that same texel, so a textured run shows black there.
    def test_sample_pictures_texture_the_squares_silently(self):
        self.put("1024.bmp", sample="1024.bmp")
        self.put("1024a.bmp", sample="1024a.bmp")
        self.assertEqual(self.run_and_look((BLACK, GREY)), (BLACK, GREY, []))

    def test_missing_pictures_give_white_squares_silently(self):
        for present in ([], ["1024a.bmp"]):
            with self.subTest(present=present):
                for name in present:
                    self.put(name, sample=name)
                self.assertEqual(self.run_and_look((WHITE, GREY)), (WHITE, GREY, []))

    def test_corrupt_colour_picture_gives_white_squares_and_one_line(self):
        for content in (CORRUPT, b"", open(os.path.join(SAMPLES, "1024.bmp"), "rb").read()[:5000]):
            with self.subTest(size=len(content)):
                self.put("1024.bmp", content=content)
                self.put("1024a.bmp", sample="1024a.bmp")
                centre, corner, lines = self.run_and_look((WHITE, GREY))
                self.assertEqual((centre, corner), (WHITE, GREY))
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("1024.bmp", lines[0])

    # A FIFO with no writer would hold a program that opened it for reading
    # forever, before its window appeared; it and a folder are not pictures.
    def test_fifo_or_folder_named_as_the_colour_picture_gives_white_squares_and_one_line(self):
        self.put("1024a.bmp", sample="1024a.bmp")
        path = os.path.join(self.folder, "1024.bmp")
        for make, remove in ((os.mkfifo, os.remove), (os.mkdir, os.rmdir)):
            with self.subTest(kind=make.__name__):
                make(path)
                try:
                    centre, corner, lines = self.run_and_look((WHITE, GREY))
                finally:
                    remove(path)
                self.assertEqual((centre, corner), (WHITE, GREY))
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("1024.bmp", lines[0])

    def test_corrupt_alpha_picture_gives_an_opaque_texture_and_one_line(self):
        self.put("1024.bmp", sample="1024.bmp")
        self.put("1024a.bmp", content=CORRUPT)
        centre, corner, lines = self.run_and_look((BLACK, GREY))
        self.assertEqual((centre, corner), (BLACK, GREY))
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("1024a.bmp", lines[0])


    # Each read of the samples waits: the squares are white while the pictures are read,
    # then textured, and the window answers all along.
    @unittest.skipUnless(SLOW_READS, "TUMBLE_SLOW_READS names no shim")
    def test_slow_reads_show_white_squares_then_the_texture(self):
        self.put("1024.bmp", sample="1024.bmp")
        self.put("1024a.bmp", sample="1024a.bmp")
        seen = self.run_and_look([(WHITE, GREY), (BLACK, GREY)], env=slowed(TUMBLE_READ_DELAY_MS=150))
        self.assertEqual(seen, (BLACK, GREY, []))

    # Esc while the pictures are still being read ends the program, with status 0.
    @unittest.skipUnless(SLOW_READS, "TUMBLE_SLOW_READS names no shim")
    def test_esc_during_a_slow_read_ends_the_program(self):
        self.put("1024.bmp", sample="1024.bmp")
        self.put("1024a.bmp", sample="1024a.bmp")
        centre, corner, lines = self.run_and_look((WHITE, GREY), env=slowed(TUMBLE_READ_DELAY_MS=2000))
        self.assertEqual((centre, corner, lines), (WHITE, GREY, []))

    # A read error half way through the colour picture (no alpha picture, whose reads
    # would fail too): one line, and the picture read so far (textured squares, the rest
    # black), not white ones.
    @unittest.skipUnless(SLOW_READS, "TUMBLE_SLOW_READS names no shim")
    def test_read_error_says_so_and_keeps_the_picture_read_so_far(self):
        self.put("1024.bmp", sample="1024.bmp")
        half = os.path.getsize(os.path.join(self.folder, "1024.bmp")) // 2
        centre, corner, lines = self.run_and_look((BLACK, GREY), env=slowed(TUMBLE_READ_FAIL_FROM=half))
        self.assertEqual((centre, corner), (BLACK, GREY))
        self.assertEqual(lines, ["tumble: 1024.bmp: cannot read file"])


    # The machine failing the sample pair: no thread for the reading (the process at its
    # limit), or a GL with no memory for the texture. The window still comes and answers
    # Esc, the squares stay white, and one line says why.
    @unittest.skipUnless(FAILING_MACHINE, "TUMBLE_FAILING_MACHINE names no shim")
    def test_a_failing_machine_gives_white_squares_and_one_line(self):
        self.put("1024.bmp", sample="1024.bmp")
        self.put("1024a.bmp", sample="1024a.bmp")
        for setting, line in (("TUMBLE_NO_STD_THREADS", "tumble: 1024.bmp: cannot start a thread to read it"),
                              ("TUMBLE_GL_REFUSES_TEXTURES", "tumble: 1024.bmp: the GL has no memory for its texture")):
            with self.subTest(setting):
                seen = self.run_and_look((WHITE, GREY), env={"LD_PRELOAD": FAILING_MACHINE, setting: "1"})
                self.assertEqual(seen, (WHITE, GREY, [line]))

    # Each allocation of the reading thread refused in turn, over the whole reading of a
    # small pair: never a crash, one line naming the file, and the program answers Esc.
    @unittest.skipUnless(FAILING_MACHINE, "TUMBLE_FAILING_MACHINE names no shim")
    def test_every_allocation_of_the_reading_failing_costs_one_line(self):
        self.put("1024.bmp", content=bmp24(16, 12, lambda x, y: (x * 16, y * 20, 128)))
        self.put("1024a.bmp", content=bmp24(16, 12, lambda x, y: ((x + y) * 9, 0, 0)))
        marker = os.path.join(self.folder, "refused")
        expected = {"tumble: 1024.bmp: out of memory", "tumble: 1024a.bmp: out of memory"}
        n = 0
        while True:
            n += 1
            env = {"LD_PRELOAD": FAILING_MACHINE, "TUMBLE_FAIL_ALLOCATION": str(n), "TUMBLE_FAILED_FILE": marker}
            program = self.x.launch(PROGRAM, cwd=self.folder, extra_env=env)
            try:
                window = self.x.find_window()
                self.assertIsNotNone(window, f"allocation {n}: the program's window never appeared")
                self.x.key(window, "Escape")
                out, err = program.communicate(timeout=20)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.communicate()
            if not os.path.exists(marker):
                break  # the reading made fewer allocations than n
            os.remove(marker)
            with self.subTest(allocation=n):
                self.assertEqual(program.returncode, 0)
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertIn(lines[0], expected)
        self.assertGreater(n, 10, "the reading made fewer allocations than a pair needs")

if __name__ == "__main__":
    unittest.main(verbosity=2)
