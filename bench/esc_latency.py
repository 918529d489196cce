#!/usr/bin/env python3
"""How long the real program takes to end after Esc while its pictures are read: starts
PROGRAM in FOLDER on a private Xvfb, waits for its window, lets the read get under way,
sends Esc with xdotool and prints the time to exit and the exit status, as a lower bound
(from when xdotool has returned) and an upper one (from before it starts). A measure,
not a test. With SHIM (build/tests/libtumble_slow_reads.so) and DELAY_MS, every read of
a file first waits that long.
Usage: bench/esc_latency.py PROGRAM FOLDER [SHIM DELAY_MS]"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "x11"))
from xsession import XSession  # noqa: E402

program, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
env = {"LD_PRELOAD": os.path.abspath(sys.argv[3]), "TUMBLE_READ_DELAY_MS": sys.argv[4]} if len(sys.argv) > 4 else None
with XSession() as x:
    started = time.monotonic()
    process = x.launch(program, cwd=folder, extra_env=env)
    window = x.find_window(timeout=120)
    shown = time.monotonic()
    time.sleep(0.3)  # the read under way
    x.focus(window)
    before = time.monotonic()
    x.run("xdotool", "key", "Escape", check=True)
    after = time.monotonic()
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    ended = time.monotonic()
    print(f"window after {shown - started:.3f} s; Esc to exit between {1000 * (ended - after):.0f} and "
          f"{1000 * (ended - before):.0f} ms; status {process.returncode}; stderr {process.stderr.read()!r}")
