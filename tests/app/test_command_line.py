"""The real program's own options: --help, -h and --version answer on stdout and exit 0
without a display; the first of them on the command line decides, and anything else is
left to the toolkit."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "x11"))
from xsession import EMULATOR  # noqa: E402

PROGRAM = os.environ.get("TUMBLE_PROGRAM", "tumble")
VERSION = os.environ.get("TUMBLE_VERSION", "")
USAGE_LINES = ("Usage: tumble", "F11", "Esc", "1024.bmp", "1024a.bmp", "-display", "-iconic", "-geometry",
               "W and H from 1 to 32767", "X and Y from 0 to 32767", "so -0-0 is the corner",
               "Once installed, the sample pictures are in /")


def run(*arguments):
    """Runs the program with no display to open, as a user's shell without X would."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([*EMULATOR, PROGRAM, *arguments], env=env, capture_output=True, text=True, timeout=20)


class CommandLineTest(unittest.TestCase):
    def assert_answers(self, arguments, expected):
        with self.subTest(arguments=arguments):
            result = run(*arguments)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")
            if expected == "usage":
                for line in USAGE_LINES:
                    self.assertIn(line, result.stdout)
            else:
                self.assertEqual(result.stdout, f"tumble {VERSION}\n")

    def test_each_option_answers_without_a_display(self):
        cases = [
            (["--help"], "usage"),
            (["-h"], "usage"),
            (["--version"], "version"),
            # Beside toolkit options and unknown arguments, before or after them.
            (["-display", ":99", "--help"], "usage"),
            (["-iconic", "--version", "whatever"], "version"),
            (["--version", "--help"], "version"),
            (["-h", "--version"], "usage"),
        ]
        for arguments, expected in cases:
            self.assert_answers(arguments, expected)

    def test_version_is_the_projects(self):
        self.assertRegex(VERSION, r"^\d+\.\d+\.\d+$")
        self.assertEqual(run("--version").stdout.split(), ["tumble", VERSION])

    def test_lookalikes_go_to_the_toolkit(self):
        # Not the program's options: the toolkit starts, finds no display and says so.
        for argument in ("-help", "--helpme", "-version", "--Version", "-H"):
            with self.subTest(argument=argument):
                result = run(argument)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout, "")
                self.assertIn("display", result.stderr)


if __name__ == "__main__":
    unittest.main()
