#!/usr/bin/env python3
"""Runs every benchmark of tumble and prints the figures as a markdown table,
also written to build-bench/figures.md. bench/run.sh builds first, then calls this.

Every figure is a ratio to a floor or a peer measured in the same run, each side
the median of several repetitions, because the machine is shared and noisy."""

import json
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
BENCH = os.path.join(BUILD, "bench")
sys.path.insert(0, os.path.join(ROOT, "tests", "x11"))
from xsession import XSession  # noqa: E402  (a private 1280x1024 Xvfb)

# llvmpipe sizes its thread pool by the CPU count unless told; pinned so that
# runs on different machines and loads compare.
LP_THREADS = "4"
FRESH_RUNS = 21          # fresh processes per side, interleaved
REPETITIONS = "9"        # Google Benchmark repetitions per benchmark
CALLGRIND_FRAMES = (10, 40)


def tool(name):
    return os.path.join(BENCH, name)


def google_benchmark(command, env=None):
    """Median real time in ns of each benchmark, repetitions randomly interleaved."""
    out = subprocess.run(command + ["--benchmark_format=json", "--benchmark_repetitions=" + REPETITIONS,
                                    "--benchmark_enable_random_interleaving=true",
                                    "--benchmark_report_aggregates_only=true",
                                    "--benchmark_min_time=0.2"],
                         env=env, cwd=BUILD, check=True, capture_output=True, text=True).stdout
    medians = {}
    for run in json.loads(out)["benchmarks"]:
        if run.get("aggregate_name") == "median":
            medians[run["run_name"].removesuffix("/real_time")] = run["real_time"]
    return medians


def texture_build(session):
    """Median ns of the texture build and of its floor, each in fresh processes."""
    times = {"build": [], "floor": []}
    for _ in range(FRESH_RUNS):
        for mode in times:
            out = subprocess.run([tool("tumble_texture_once"), mode], env=session.env, cwd=BUILD,
                                 check=True, capture_output=True, text=True, timeout=60).stdout
            times[mode].append(int(out))
    return statistics.median(times["build"]), statistics.median(times["floor"])


def first_swap(session, program):
    """ns from exec to the first swapped frame, and that frame's size."""
    read_fd, write_fd = os.pipe()
    env = dict(session.env, LD_PRELOAD=tool("libtumble_first_swap.so"), TUMBLE_STAMP_FD=str(write_fd))
    process = subprocess.Popen([tool("tumble_stamp_exec")] + program, env=env, cwd=BUILD,
                               pass_fds=(write_fd,), stdout=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        stamps = dict(line.split(" ", 1) for line in pipe.read().splitlines())
    process.wait(timeout=60)
    swap, size = stamps["swap"].split()
    return int(swap) - int(stamps["exec"]), size


def start_up(session):
    """Median ns to the first frame of the real program and of the bare GLX program,
    the latter drawing at the size of the program's first frame."""
    _, size = first_swap(session, [os.path.join(BUILD, "tumble")])
    bare = [tool("tumble_bare_glx")] + size.split("x")
    times = {"tumble": [], "bare": []}
    for _ in range(FRESH_RUNS):
        times["tumble"].append(first_swap(session, [os.path.join(BUILD, "tumble")])[0])
        times["bare"].append(first_swap(session, bare)[0])
    return statistics.median(times["tumble"]), statistics.median(times["bare"]), size


def callgrind_frames(session, frames):
    """Instructions inside DemoApp::tick over that many frames: (own, total)."""
    out_file = os.path.join(BUILD, f"callgrind.frames{frames}.out")
    program = tool("tumble_frame_bench")
    subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                    "--toggle-collect=DemoApp::tick()", "--callgrind-out-file=" + out_file,
                    program, f"--frames={frames}"],
                   env=session.env, cwd=BUILD, check=True, capture_output=True, timeout=600)
    report = subprocess.run(["callgrind_annotate", "--threshold=100", "--inclusive=no", out_file],
                            check=True, capture_output=True, text=True).stdout
    own = total = 0
    for line in report.splitlines():
        match = re.match(r"\s*([\d,]+) .*\[(.*)\]\s*$", line)
        if match and match.group(2) == program:
            own += int(match.group(1).replace(",", ""))
        match = re.match(r"\s*([\d,]+) .*PROGRAM TOTALS", line)
        if match:
            total = int(match.group(1).replace(",", ""))
    return own, total


def instructions_per_frame(session):
    """The program's own instructions per frame (exclusive cost of functions in
    its binary) and everything else on the drawing thread (toolkit, GL, libc),
    from the difference of two runs, so that nothing paid once is counted."""
    (own_a, total_a), (own_b, total_b) = (callgrind_frames(session, n) for n in CALLGRIND_FRAMES)
    frames = CALLGRIND_FRAMES[1] - CALLGRIND_FRAMES[0]
    own = (own_b - own_a) / frames
    return own, (total_b - total_a) / frames - own


def peak_resident(session, folder):
    """The real program's peak resident bytes (VmHWM) once it has drawn for a second
    in folder, beside the pictures there."""
    program = subprocess.Popen([os.path.join(BUILD, "tumble")], cwd=folder, env=session.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = session.find_window(timeout=120)
        time.sleep(1)
        with open(f"/proc/{program.pid}/status") as status:
            peak = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmHWM:"))
        session.key(window, "Escape")
        program.wait(timeout=30)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    return peak


def large_pair(side):
    """A folder holding a side x side 24-bit pair, written once."""
    folder = os.path.join(BUILD, f"pair-{side}")
    if not os.path.exists(os.path.join(folder, "1024a.bmp")):
        os.makedirs(folder, exist_ok=True)
        subprocess.run([os.path.join(BUILD, "tools", "make_large_pairs"), folder, "24bit", str(side)], check=True)
    return folder


def mib(n):
    return f"{n / (1 << 20):.0f} MiB"


def ms(ns):
    return f"{ns / 1e6:.3g} ms"


def verdict(ratio, goal, at_most=True):
    met = ratio <= goal if at_most else ratio >= goal
    return "met" if met else f"missed by {ratio / goal:.2f}x" if at_most else f"missed by {goal / ratio:.2f}x"


def main():
    rows = []
    cpu = google_benchmark([tool("tumble_cpu_bench"), BUILD])
    for kind, label, goal in (("24bit", "24-bit", 1.2), ("8bit", "8-bit palette", 1.5), ("32bit", "32-bit", 1.2)):
        ours, floor, stb = (cpu[f"decode/{kind}/{side}"] for side in ("ours", "floor", "stb"))
        rows.append((f"decode 1024x1024 {label}, warm, vs floor", f"{ours / floor:.2f}x", f"at most {goal}x",
                     verdict(ours / floor, goal), f"ours {ms(ours)}, floor {ms(floor)}"))
        rows.append((f"decode 1024x1024 {label}, warm: stb_image / ours", f"{stb / ours:.1f}x",
                     "at least 25x", verdict(stb / ours, 25, at_most=False), f"stb_image {ms(stb)}"))
    ours, floor = cpu["compose/ours"], cpu["compose/floor"]
    rows.append(("texture build from the sample pair, CPU only (both decodes and the composition), "
                 "vs memcpy of 4 MiB", f"{ours / floor:.2f}x", "-", "-", f"ours {ms(ours)}, memcpy {ms(floor)}"))
    scale = google_benchmark([tool("tumble_scale_bench"), BUILD])
    ours, floor = scale["scale/ours"], scale["scale/floor"]
    rows.append(("decode and scale a 16384x16384 24-bit file to 2048x2048, vs reading it once",
                 f"{ours / floor:.2f}x", "at most 2x", verdict(ours / floor, 2),
                 f"ours {ms(ours)}, floor {ms(floor)}"))

    with XSession() as session:
        session.env["LP_NUM_THREADS"] = LP_THREADS
        build, floor = texture_build(session)
        rows.append(("texture build, fresh process, vs floor", f"{build / floor:.2f}x", "at most 1.3x",
                     verdict(build / floor, 1.3), f"ours {ms(build)}, floor {ms(floor)}"))
        tumble, bare, size = start_up(session)
        rows.append((f"exec to first swapped frame ({size}), vs bare GLX", f"{tumble / bare:.2f}x",
                     "at most 1.15x", verdict(tumble / bare, 1.15), f"tumble {ms(tumble)}, bare {ms(bare)}"))
        frame = google_benchmark([tool("tumble_frame_bench")], env=session.env)
        ours, empty = frame["frame/ours"], frame["frame/empty"]
        rows.append(("frame at 1280x1024, vs clear-and-swap frame", f"{ours / empty:.2f}x", "-", "-",
                     f"ours {ms(ours)}, empty {ms(empty)}"))
        sample, large = peak_resident(session, BUILD), peak_resident(session, large_pair(16384))
        rows.append(("peak resident, 16384x16384 24-bit pair, vs the sample pair + 64 MiB",
                     f"{large / (sample + (64 << 20)):.2f}x", "at most 1x", verdict(large / (sample + (64 << 20)), 1),
                     f"16384 pair {mib(large)}, sample pair {mib(sample)}"))
        own, rest = instructions_per_frame(session)
        rows.append(("own instructions per frame (callgrind)", f"{own:,.0f}", "at most 1,000",
                     "met" if own <= 1000 else f"missed by {own / 1000:.2f}x",
                     f"toolkit, GL and libc on the drawing thread: {rest:,.0f}"))

    lines = ["| figure | measured | goal | verdict | medians |", "|---|---|---|---|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    lines.append("")
    lines.append(f"llvmpipe with LP_NUM_THREADS={LP_THREADS}, on a private 1280x1024 Xvfb; "
                 f"{os.cpu_count()} CPUs; `bench/run.sh`.")
    table = "\n".join(lines) + "\n"
    with open(os.path.join(BUILD, "figures.md"), "w") as out:
        out.write(table)
    print(table, end="")


if __name__ == "__main__":
    main()
