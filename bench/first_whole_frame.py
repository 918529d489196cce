#!/usr/bin/env python3
"""Exec to the first whole frame the real program swaps, against the raw GLX program's
first frame at the full screen's size, each side the median of fresh processes,
interleaved, on a private 1280x1024 Xvfb with no window manager. Needs build-bench/
(bench/run.sh builds it).

    bench/first_whole_frame.py [--program PATH] [--swap N] [--runs 21]

--swap says which swap is the first whole one (1 unless a program shows a part first)."""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_all  # noqa: E402
from run_all import BUILD, XSession, first_swap, tool  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(BUILD, "tumble"))
    parser.add_argument("--swap", type=int, default=1)
    parser.add_argument("--runs", type=int, default=run_all.FRESH_RUNS)
    args = parser.parse_args()
    os.environ["LP_NUM_THREADS"] = run_all.LP_THREADS
    with XSession() as session:
        session.env["LP_NUM_THREADS"] = run_all.LP_THREADS
        bare = [tool("tumble_bare_glx"), "1280", "1024"]
        times = {"tumble": [], "bare": []}
        sizes = set()
        for _ in range(args.runs):
            session.env["TUMBLE_SWAPS"] = str(args.swap)
            ns, size = first_swap(session, [os.path.abspath(args.program)])
            times["tumble"].append(ns)
            sizes.add(size)
            session.env["TUMBLE_SWAPS"] = "1"
            times["bare"].append(first_swap(session, bare)[0])
        tumble, raw = statistics.median(times["tumble"]), statistics.median(times["bare"])
        print(f"exec to first whole frame (swap {args.swap}, {', '.join(sorted(sizes))}), vs bare GLX 1280x1024: "
              f"{tumble / raw:.2f}x (tumble {tumble / 1e6:.1f} ms, bare {raw / 1e6:.1f} ms, {args.runs} runs each)")


if __name__ == "__main__":
    main()
