"""The real program started with pictures named on its command line: relative, absolute,
with spaces, missing, a folder, one beginning with - after --, toolkit options before and
after them; what it shows, the one line a name given that does not open costs, and the
block --info prints while it runs on."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xsession import SCREEN_HEIGHT, SCREEN_WIDTH, SessionTestCase, bmp24  # noqa: E402

CENTRE = (SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2)
GREY, WHITE, RED = (128, 128, 128), (255, 255, 255), (255, 0, 0)


def uniform_bmp(path, width, height, rgb):
    with open(path, "wb") as f:
        f.write(bmp24(width, height, rgb))


class NamesTest(SessionTestCase):
    window_manager = None  # what the program shows does not depend on one

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tumble-names-")
        self.spaced = os.path.join(self.folder, "my pictures")
        os.mkdir(self.spaced)
        # The squares opaque red where only the colour picture is read; an alpha picture
        # black all over makes them vanish into the grey.
        for name in ("photo.bmp", "-photo.bmp", "my pictures/my photo.bmp", "solo.bmp"):
            uniform_bmp(os.path.join(self.folder, name), 64, 64, RED)
        for name in ("photoa.bmp", "mask.bmp", "my pictures/my photoa.bmp"):
            uniform_bmp(os.path.join(self.folder, name), 64, 64, (0, 0, 0))
        os.mkdir(os.path.join(self.folder, "folder"))

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_and_look(self, arguments, expected, extra_env=None):
        """Starts the program in the folder with these arguments; returns the centre's
        colour once it shows expected (or as last seen), stdout and stderr's lines."""
        seen, out, err = self.run_and_watch(arguments, self.folder, lambda shot: shot.pixel(*CENTRE), expected,
                                            extra_env=extra_env)
        return seen, out, err.splitlines()

    def test_what_each_command_line_shows_and_says(self):
        display = self.x.env["DISPLAY"]
        absolute = os.path.join(self.spaced, "my photo.bmp")
        missing = os.path.join(self.folder, "no such.bmp")
        cases = [
            # Names, and what is read for the opacity.
            (["photo.bmp"], GREY, []),  # photoa.bmp beside it
            (["solo.bmp"], RED, []),  # none beside it: opaque, silently
            ([absolute], GREY, []),
            (["my pictures/my photo.bmp", "solo.bmp"], RED, []),
            (["--", "-photo.bmp"], RED, []),
            # Toolkit options before and after the names; -display's value is no name.
            (["-display", display, "solo.bmp", "-sync"], RED, []),
            (["solo.bmp", "-display", display], RED, []),
            # A name given that does not open, or is no picture, is one line.
            ([missing], WHITE, [f"tumble: {missing}: No such file or directory"]),
            (["photo.bmp", "nomask.bmp"], RED, ["tumble: nomask.bmp: No such file or directory"]),
            (["folder"], WHITE, ["tumble: folder: not a regular file"]),
            # Two names: both read; a third is one line.
            (["solo.bmp", "mask.bmp", "third.bmp"], GREY,
             ["tumble: third.bmp: not read: only COLOUR.bmp and ALPHA.bmp are taken"]),
        ]
        for arguments, expected, lines in cases:
            with self.subTest(arguments=arguments):
                centre, out, err = self.run_and_look(arguments, expected)
                self.assertEqual(centre, expected)
                self.assertEqual(out, "")
                self.assertEqual(err, lines)

    def test_a_name_that_does_not_open_is_said_once_though_read_twice(self):
        # A GL that takes only powers of two is known once its context exists: the
        # pictures, read from the start for the screen alone, are then read again.
        old_gl = {"MESA_GL_VERSION_OVERRIDE": "1.5", "MESA_EXTENSION_OVERRIDE": "-GL_ARB_texture_non_power_of_two"}
        centre, out, err = self.run_and_look(["missing.bmp", "nomask.bmp"], WHITE, extra_env=old_gl)
        self.assertEqual((centre, out), (WHITE, ""))
        self.assertEqual(err, ["tumble: missing.bmp: No such file or directory",
                               "tumble: nomask.bmp: No such file or directory"])

    def test_info_tells_the_gl_the_screen_the_texture_and_each_picture(self):
        # Larger than the screen's shorter side: averaged down to 1024 a side.
        uniform_bmp(os.path.join(self.folder, "large.bmp"), 2048, 1536, RED)
        uniform_bmp(os.path.join(self.folder, "largea.bmp"), 2048, 1536, (0, 0, 0))
        centre, out, err = self.run_and_look(["large.bmp", "--info"], GREY)
        self.assertEqual((centre, err), (GREY, []))
        lines = out.splitlines()
        fields = dict(line.split(":", 1) for line in lines)
        self.assertEqual(list(fields), ["GL renderer", "GL version", "GL vendor", "screen", "texture", "colour",
                                        "alpha"], out)
        self.assertRegex(fields["GL renderer"], r"\S")
        self.assertRegex(fields["GL version"], r"^ +\d+\.\d+")
        self.assertEqual(fields["screen"].strip(), f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}")
        self.assertRegex(fields["texture"],
                         r"^ +1024x768, sides up to 1024 for the screen's shorter side, 1024; the GL takes \d+$")
        self.assertRegex(fields["colour"],
                         r"^ +large\.bmp: 2048x1536, 24-bit uncompressed, averaged down, read in \d+\.\d ms$")
        self.assertRegex(fields["alpha"],
                         r"^ +largea\.bmp: 2048x1536, 24-bit uncompressed, averaged down, read in \d+\.\d ms$")

    def test_info_says_why_a_picture_was_not_read(self):
        centre, out, err = self.run_and_look(["--info", "missing.bmp"], WHITE)
        self.assertEqual(err, ["tumble: missing.bmp: No such file or directory"])
        self.assertIn("texture:     none (plain white squares)", out)
        self.assertIn("colour:      missing.bmp: not read (No such file or directory)\n", out)
        self.assertIn("alpha:       missinga.bmp: none\n", out)


if __name__ == "__main__":
    unittest.main()
