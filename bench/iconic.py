#!/usr/bin/env python3
"""What a window nobody sees costs: the real program on a private Xvfb under openbox,
with the swap log, started -iconic and, apart, minimised once it has drawn. Prints the swaps counted in each half second while
it is an icon (SECONDS long) and after it is restored, the cores it used while an icon
(its threads' CPU time over wall time), and the time from the window shown again to its
next frame.
A measure, not a test.
Usage: bench/iconic.py PROGRAM SWAP_LOG_LIBRARY FOLDER [SECONDS], with tumble_map_stamp
beside the library (build-bench/bench/)."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "x11"))
from xsession import XSession, wait_for  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def iconic_run(program, library, folder, seconds, x, minimised=False):
    """(swap times while an icon, cores while an icon, ms from the window shown again
    (its MapNotify) to the next swap, swap times after), times from the moment it was
    seen iconic. Started -iconic, or if minimised started as ever and minimised once it
    has drawn. Needs tumble_map_stamp beside the swap log library."""
    log = os.path.join(x.home, "swaps")
    process = x.launch(program, *([] if minimised else ["-iconic"]), cwd=folder,
                       extra_env={"LD_PRELOAD": library, "TUMBLE_SWAP_LOG": log, "LP_NUM_THREADS": "4"})

    def swaps():
        with open(log) if os.path.exists(log) else open(os.devnull) as f:
            return len(f.read().split())
    try:
        window = x.find_window(timeout=60)
        if minimised:
            wait_for(lambda: swaps() > 20, timeout=30)
            x.run("xdotool", "windowminimize", window, check=True)
        if not wait_for(lambda: "Iconic" in x.run("xprop", "-id", window, "WM_STATE"), timeout=30):
            raise RuntimeError("the window did not become iconic")
        time.sleep(0.5)  # whatever was under way as it became an icon is over
        start, cpu_start, first = time.monotonic(), cpu_seconds(process.pid), swaps()
        times = []
        while time.monotonic() - start < seconds:
            n = swaps()
            times += [time.monotonic() - start] * (n - first - len(times))
            time.sleep(0.01)
        cores = (cpu_seconds(process.pid) - cpu_start) / (time.monotonic() - start)
        before = swaps()
        stamp = subprocess.Popen([os.path.join(os.path.dirname(library), "tumble_map_stamp"), window], env=x.env,
                                 stdout=subprocess.PIPE, text=True)
        stamp.stdout.readline()  # listening
        x.run("wmctrl", "-i", "-a", window, check=True)
        restored = time.monotonic()
        while swaps() == before and time.monotonic() - restored < 10:
            time.sleep(0.0002)
        swapped = time.monotonic_ns()
        mapped = int(stamp.communicate(timeout=10)[0])
        to_frame = (swapped - mapped) / 1e6
        after = []
        while time.monotonic() - restored < 1:
            n = swaps()
            after += [time.monotonic() - restored] * (n - before - len(after))
            time.sleep(0.01)
        x.key(window, "Escape")
        process.wait(timeout=30)
        return times, cores, to_frame, after
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def per_half_second(times, seconds):
    return [sum(1 for t in times if i / 2 <= t < (i + 1) / 2) for i in range(int(seconds * 2))]


def main():
    program, library, folder = (os.path.abspath(a) for a in sys.argv[1:4])
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 5.0
    for minimised in (False, True):
        with XSession("openbox") as x:
            times, cores, to_frame, after = iconic_run(program, library, folder, seconds, x, minimised)
        print("minimised after drawing:" if minimised else "started -iconic:")
        print(f"  while an icon for {seconds:g} s: {len(times)} swaps, per half second "
              f"{per_half_second(times, seconds)}; {cores:.3f} cores")
        print(f"  restored: next swap {to_frame:.1f} ms after the window was mapped; {len(after)} swaps in the "
              f"first second, per half second {per_half_second(after, 1)}")


if __name__ == "__main__":
    main()
