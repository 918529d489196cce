#!/usr/bin/env python3
"""Peak resident memory (VmHWM) of a tumble binary on screens of several sizes, with
the sample pair and with a pair of tiny RLE files declaring 32768x32768, against the
bound the sample pair's figure + 4*T*T + 16 MiB gives (T: the texture side the screen
warrants). Usage: bench/memory_table.py PROGRAM SAMPLES_FOLDER MAKE_LARGE_PAIRS"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "x11"))
from xsession import XSession  # noqa: E402

SCREENS = [(1280, 1024), (3840, 2160), (7680, 2160), (8192, 8192)]
MIB = 1 << 20


def texture_side(width, height, gl_limit=16384):
    side = 1
    while side < min(width, height):
        side *= 2
    return min(side, gl_limit)


def peak(session, program, folder):
    process = session.launch(program, cwd=folder)
    window = session.find_window(timeout=60)
    time.sleep(1.5)  # full screen and a few frames with the texture
    with open(f"/proc/{process.pid}/status") as status:
        hwm = int(re.search(r"^VmHWM:\s+(\d+) kB", status.read(), re.M).group(1)) * 1024
    if window:
        session.key(window, "Escape")
    try:
        process.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
    return hwm


def main():
    program, samples, make_pairs = (os.path.abspath(a) for a in sys.argv[1:4])
    sample_dir, rle_dir = tempfile.mkdtemp(), tempfile.mkdtemp()
    for name in ("1024.bmp", "1024a.bmp"):
        shutil.copy(os.path.join(samples, name), sample_dir)
    subprocess.run([make_pairs, rle_dir, "rle"], check=True)
    print("| screen | sample pair | tiny RLE pair | extra | bound (sample + 4T² + 16 MiB) | within |")
    print("|---|---|---|---|---|---|")
    for width, height in SCREENS:
        with XSession(screen=(width, height)) as session:
            sample = peak(session, program, sample_dir)
            rle = peak(session, program, rle_dir)
        side = texture_side(width, height)
        bound = sample + 4 * side * side + 16 * MIB
        print(f"| {width}x{height} | {sample // MIB} MiB | {rle // MIB} MiB | {(rle - sample) / MIB:+.0f} MiB "
              f"| {bound // MIB} MiB (T = {side}) | {'yes' if rle <= bound else 'NO'} |", flush=True)
    shutil.rmtree(sample_dir)
    shutil.rmtree(rle_dir)


if __name__ == "__main__":
    main()
