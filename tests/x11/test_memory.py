"""The real program's peak resident memory (VmHWM) with pictures far larger than
any texture, against its figure with the sample pair, on a wide screen (two 4K
monitors side by side): a few bytes of RLE that declare 32768x32768 pictures, with and
without an embedded colour profile, may cost no more than the sample pair plus the
texture the screen warrants (4 bytes a texel, T x T, T the smallest power of two at or
above the screen's shorter side) plus 16 MiB."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xsession import EMULATOR, PROGRAM, SAMPLES, SessionTestCase, wait_for  # noqa: E402

MAKE_LARGE_PAIRS = os.environ.get("TUMBLE_MAKE_LARGE_PAIRS", "build/tools/make_large_pairs")
SCREEN = (7680, 2160)
TEXTURE_SIDE = 4096
ALLOWANCE = 4 * TEXTURE_SIDE * TEXTURE_SIDE + 16 * 1024 * 1024


def peak_resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"^VmHWM:\s+(\d+) kB", status.read(), re.M).group(1)) * 1024


def stop(program):
    if program.poll() is None:
        program.kill()
        program.communicate()


@unittest.skipIf(EMULATOR, "under an emulator the peak resident memory is the emulator's")
class MemoryTest(SessionTestCase):
    window_manager = None
    screen = SCREEN

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tumble-memory-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def peak_with(self, kind):
        """The program's peak resident bytes once it has drawn full screen with the pair."""
        for name in ("1024.bmp", "1024a.bmp"):
            path = os.path.join(self.folder, name)
            if os.path.exists(path):
                os.remove(path)
        if kind == "sample":
            for name in ("1024.bmp", "1024a.bmp"):
                shutil.copy(os.path.join(SAMPLES, name), self.folder)
        else:
            subprocess.run([MAKE_LARGE_PAIRS, self.folder, kind], check=True)
        program = self.x.launch(PROGRAM, cwd=self.folder)
        self.addCleanup(stop, program)
        window = self.x.find_window(timeout=60)
        self.assertIsNotNone(window, "the program's window never appeared")
        self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == (0, 0) + SCREEN), "never went full screen")
        time.sleep(0.5)  # a few frames at full size
        peak = peak_resident_bytes(program.pid)
        self.x.key(window, "Escape")
        out, err = program.communicate(timeout=10)
        self.assertEqual((program.returncode, out, err), (0, "", ""))
        return peak

    def test_huge_declared_pictures_cost_little_more_than_the_samples(self):
        sample = self.peak_with("sample")
        for kind in ("rle", "rle-profile"):
            with self.subTest(kind=kind):
                peak = self.peak_with(kind)
                print(f"peak resident: sample {sample >> 20} MiB, {kind} {peak >> 20} MiB", file=sys.stderr)
                self.assertLessEqual(peak, sample + ALLOWANCE,
                                     f"{kind}: {peak >> 20} MiB against the samples' {sample >> 20} MiB")


if __name__ == "__main__":
    unittest.main(verbosity=2)
