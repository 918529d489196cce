#!/usr/bin/env python3
"""The rows of bench/run_all.py that follow the picture's first frame, the decoder and
a window nobody sees, for two builds in turn (each a build-bench/ folder with the same
benchmark tools), alternated over ROUNDS rounds so both meet the same load; prints each
figure's median per build. bench/run.sh builds one such folder.
Usage: bench/compare.py BEFORE_BUILD AFTER_BUILD [ROUNDS]"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import iconic  # noqa: E402
import run_all  # noqa: E402
from run_all import XSession  # noqa: E402


def use(build):
    run_all.BUILD = build
    run_all.BENCH = os.path.join(build, "bench")


def figures(build):
    """This build's figures, by name."""
    use(build)
    out = {}
    cpu = run_all.google_benchmark([run_all.tool("tumble_cpu_bench"), "--benchmark_filter=decode/24bit", build])
    ours = cpu["decode/24bit/ours"]
    out["decode 24-bit: ours / bare read"] = ours / cpu["decode/24bit/floor"]
    out["decode 24-bit: stb_image / ours"] = cpu["decode/24bit/stb"] / ours
    out["decode 24-bit: SDL_LoadBMP / ours"] = cpu["decode/24bit/sdl"] / ours
    with XSession() as session:
        session.env["LP_NUM_THREADS"] = run_all.LP_THREADS
        tumble, _, none = run_all.first_textured(session, build)
        out["first textured frame, sample pair, ms"] = tumble / 1e6
        out["first textured frame, sample pair / no pictures"] = tumble / none
        for label, folder in run_all.large_pictures():
            tumble, bare, none = run_all.first_textured(session, folder)
            out[f"first textured frame, {label}, ms"] = tumble / 1e6
            out[f"first textured frame, {label}, bare build ms"] = bare / 1e6
            out[f"first textured frame, {label} / max(bare build, no pictures)"] = tumble / max(bare, none)
        for label, folder in (("sample pair", build), ("16384x16384 24-bit", run_all.large_pair(16384))):
            after, before, seen_to_key = run_all.esc_during_first_frame(session, folder)
            out[f"Esc as the window is seen, {label}: ms to exit after xdotool returned"] = after
            out[f"Esc as the window is seen, {label}: ms to exit from the window seen"] = before
    with XSession("openbox") as session:
        times, cores, to_frame, _ = iconic.iconic_run(os.path.join(build, "tumble"),
                                                      run_all.tool("libtumble_bench_swap_log.so"), build, 5.0,
                                                      session)
        out["iconic 5 s: frames swapped"] = len(times)
        out["iconic 5 s: cores"] = cores
        out["restored: ms from the window mapped to the next frame"] = to_frame
    return out


def main():
    before, after = (os.path.abspath(a) for a in sys.argv[1:3])
    run_all.PICTURES = after  # both read the same files
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    runs = {before: [], after: []}
    for _ in range(rounds):
        for build in (before, after):
            runs[build].append(figures(build))
    print("| figure | before | after |\n|---|---|---|")
    for name in runs[before][0]:
        b, a = (statistics.median(r[name] for r in runs[build]) for build in (before, after))
        print(f"| {name} | {b:.3g} | {a:.3g} |")


if __name__ == "__main__":
    main()
