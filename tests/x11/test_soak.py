"""The real program left running under Xvfb (TUMBLE_SOAK_SECONDS after warm-up, a minute
by default): its resident memory after warm-up stays flat within 2 MiB, and frames keep
coming, the picture at later times standing at the angle wall-clock time gives."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from scene_geometry import judgements  # noqa: E402
from xsession import EMULATOR, FULL_SCREEN, PROGRAM, SAMPLES, SCREEN_HEIGHT, SCREEN_WIDTH, XSession, wait_for  # noqa: E402

SOAK_SECONDS = float(os.environ.get("TUMBLE_SOAK_SECONDS", "60"))
# The driver's resident memory grows in steps of about 0.5 MiB for the first minutes of
# drawing (3 MiB in all with 15 CPUs, 2 MiB with 2), then holds still; the program itself
# allocates nothing per frame. The steps end later on a slower machine (past three
# minutes on 2 busy CPUs), so the warm-up lasts at least WARM_UP_SECONDS and then until
# the resident size has held still for QUIET_SECONDS, up to MAX_WARM_UP_SECONDS; memory
# that keeps growing still reaches the measurement and fails it.
# On 2 busy CPUs a step or three may still come after that (seen: 1.0 and 1.5 MiB), so
# flat means within four such steps; what the program's own frame allocates is counted
# exactly, to the block, by frame_allocation_test.
WARM_UP_SECONDS = float(os.environ.get("TUMBLE_SOAK_WARMUP_SECONDS", "150"))
MAX_WARM_UP_SECONDS = 2.5 * WARM_UP_SECONDS
QUIET_SECONDS = 30
FLAT_BYTES = 2 << 20
# From the moment before exec to the program's own clock starting: loading and linking.
START_SLACK_MS = 150


def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmRSS")


@unittest.skipIf(EMULATOR, "under an emulator the resident memory and the frame times are the emulator's")
class SoakTest(unittest.TestCase):
    def test_memory_stays_flat_and_the_picture_keeps_time(self):
        folder = tempfile.mkdtemp(prefix="tumble-soak-")
        # The colour picture alone makes an opaque texture: a covered pixel is never grey.
        shutil.copy(os.path.join(SAMPLES, "1024.bmp"), folder)
        with XSession() as x:
            started = time.monotonic()
            program = x.launch(PROGRAM, cwd=folder)
            try:
                window = x.find_window()
                self.assertIsNotNone(window, "the program's window never appeared")
                self.assertTrue(wait_for(lambda: x.client_geometry(window) == FULL_SCREEN))
                self.warm_up(program.pid, started)
                samples, checked_frames = [], 0
                end = time.monotonic() + SOAK_SECONDS
                next_look = time.monotonic()
                while time.monotonic() < end:
                    self.assertIsNone(program.poll(), "the program ended")
                    samples.append(resident_bytes(program.pid))
                    if time.monotonic() >= next_look:
                        self.expect_picture_on_time(x, started)
                        checked_frames += 1
                        next_look += max(5.0, SOAK_SECONDS / 6)
                    time.sleep(1)
                self.expect_picture_on_time(x, started)
                x.key(window, "Escape")
                program.communicate(timeout=10)
                self.assertEqual(program.returncode, 0)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.communicate()
                shutil.rmtree(folder, ignore_errors=True)
        growth = max(samples) - min(samples)
        print(f"\nresident after warm-up: first {samples[0] / 2**20:.1f} MiB, "
              f"last {samples[-1] / 2**20:.1f} MiB, spread {growth / 1024:.0f} KiB "
              f"over {len(samples)} samples; {checked_frames + 1} frames judged")
        self.assertLessEqual(growth, FLAT_BYTES)

    def warm_up(self, pid, started):
        time.sleep(max(0.0, WARM_UP_SECONDS - (time.monotonic() - started)))
        size, still_since = resident_bytes(pid), time.monotonic()
        while time.monotonic() - started < MAX_WARM_UP_SECONDS:
            if time.monotonic() - still_since >= QUIET_SECONDS:
                break
            time.sleep(1)
            now = resident_bytes(pid)
            if now != size:
                size, still_since = now, time.monotonic()
        print(f"\nwarm-up: {time.monotonic() - started:.0f} s")

    def expect_picture_on_time(self, x, started):
        before = (time.monotonic() - started) * 1000
        shot = x.screenshot()
        after = (time.monotonic() - started) * 1000
        probes = judgements(SCREEN_WIDTH, SCREEN_HEIGHT, before - START_SLACK_MS, after)
        self.assertGreater(len(probes), 100, "too few unambiguous probes")
        for px, py, is_covered in probes:
            colour = shot.pixel(px, py)
            is_grey = all(abs(c - 128) <= 2 for c in colour)
            self.assertEqual(not is_grey, is_covered,
                             f"at {before / 1000:.1f}-{after / 1000:.1f} s, pixel ({px}, {py}) is "
                             f"{colour}; expected {'a square' if is_covered else 'grey 128'}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
