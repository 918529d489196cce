"""valgrind memcheck of the real program starting up with the sample pictures, drawing
for a few seconds under Xvfb and ending with Esc: no invalid reads or writes, and nothing
definitely or indirectly lost but what the suppressed driver and toolkit own."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xsession import EMULATOR, FULL_SCREEN, PROGRAM, SAMPLES, XSession, wait_for  # noqa: E402

SUPPRESSIONS = os.path.join(os.path.dirname(__file__), "..", "valgrind", "toolkit-and-driver.supp")
DRAWING_SECONDS = 3


@unittest.skipIf(EMULATOR, "under an emulator valgrind would check the emulator, not the program")
class MemcheckTest(unittest.TestCase):
    def test_start_draw_and_quit_are_clean(self):
        with XSession() as x:
            program = x.launch(
                "valgrind", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                "--show-leak-kinds=definite,indirect", "--keep-debuginfo=yes", "--num-callers=40",
                f"--suppressions={SUPPRESSIONS}", "--error-exitcode=99", PROGRAM, cwd=SAMPLES)
            try:
                window = x.find_window(timeout=120)
                self.assertIsNotNone(window, "the program's window never appeared")
                full = wait_for(lambda: x.client_geometry(window) == FULL_SCREEN, timeout=120)
                self.assertTrue(full, "never went full screen")
                time.sleep(DRAWING_SECONDS)
                x.key(window, "Escape")
                _, report = program.communicate(timeout=300)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.communicate()
        summary = re.search(r"ERROR SUMMARY: (\d+) errors", report)
        print("\n".join(line for line in report.splitlines()
                        if re.search(r"(lost|reachable|suppressed|ERROR SUMMARY):", line)))
        self.assertIsNotNone(summary, report[-2000:])
        self.assertEqual(summary.group(1), "0", report[-6000:])
        self.assertEqual(program.returncode, 0, report[-6000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
