#!/usr/bin/env python3
"""What a user sees of the window from start to a few F11 cycles, per window manager,
from the program's own swaps (tests/slow/swap_log.c): the corners shown after the first
swap, the start geometry, where each F11 leaves the window, and the longest gap between
two swaps in the 1.5 s after each press, out of and into full screen, against the
longest before any press.

    bench/window_swaps.py [--program build/tumble] [--cycles 7] MANAGER...

MANAGER is "none" or a name tests/x11/xsession.py knows. Not a test: it prints figures."""

import argparse
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "x11"))
from xsession import XSession, steady, wait_for  # noqa: E402

AFTER_PRESS_S = 1.5


def read_times(path):
    with open(path) if os.path.exists(path) else open(os.devnull) as f:
        return [int(line) for line in f.read().split()]


def longest_gap(times, start_ms, end_ms):
    inside = [t for t in times if start_ms <= t <= end_ms]
    return max((b - a for a, b in zip(inside, inside[1:])), default=None)


def run(manager, program, samples, library, cycles):
    with XSession(None if manager == "none" else manager) as x:
        times_log = os.path.join(x.home, "times")
        corners_log = os.path.join(x.home, "corners")
        env = {"LD_PRELOAD": library, "TUMBLE_SWAP_TIMES": times_log, "TUMBLE_FIRST_SWAP_CORNERS": corners_log}
        process = x.launch(program, cwd=samples, extra_env=env)
        try:
            window = x.find_window()
            wait_for(lambda: os.path.exists(corners_log) and os.path.getsize(corners_log) > 0, timeout=30)
            with open(corners_log) as f:
                corners = f.read().strip()

            def held():
                return steady(lambda: (x.client_geometry(window), x.windowed_geometry(window)),
                              samples=7, interval=0.1)
            start = held()
            # Frames between presses, before any: the gap a change is measured against.
            time.sleep(AFTER_PRESS_S)
            now_ms = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
            idle = longest_gap(read_times(times_log), now_ms - AFTER_PRESS_S * 1000, now_ms)
            places, gaps = [], {"out": [], "in": []}
            for cycle in range(cycles):
                for direction in ("out", "in"):
                    pressed_ms = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
                    x.key(window, "F11")
                    time.sleep(AFTER_PRESS_S)
                    gaps[direction].append(longest_gap(read_times(times_log), pressed_ms,
                                                       pressed_ms + AFTER_PRESS_S * 1000))
                    geometry = held()
                    if direction == "out":
                        places.append(geometry[1] if geometry else None)
            x.key(window, "Escape")
        finally:
            if process.poll() is None:
                process.kill()
            process.communicate()
    print(f"{manager}: first swap {corners}; start {start[0] if start else None}")
    print(f"  F11 out of full screen, windowed at: {places}")
    print(f"  longest gap before any press {idle} ms; after F11 out {gaps['out']} ms "
          f"(max {max(filter(None, gaps['out']), default=None)}), in {gaps['in']} ms "
          f"(max {max(filter(None, gaps['in']), default=None)})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "tumble"))
    parser.add_argument("--samples", default=os.path.join(ROOT, "build"))
    parser.add_argument("--library", default=os.path.join(ROOT, "build", "tests", "libtumble_swap_log.so"))
    parser.add_argument("--cycles", type=int, default=7)
    parser.add_argument("managers", nargs="+")
    args = parser.parse_args()
    for manager in args.managers:
        run(manager, os.path.abspath(args.program), args.samples, args.library, args.cycles)


if __name__ == "__main__":
    main()
