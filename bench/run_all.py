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
PICTURES = BUILD         # where the large pictures are written, once
sys.path.insert(0, os.path.join(ROOT, "tests", "x11"))
from xsession import XSession  # noqa: E402  (a private 1280x1024 Xvfb)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import iconic  # noqa: E402  (a window nobody sees)

# llvmpipe sizes its thread pool by the CPU count unless told; pinned so that
# runs on different machines and loads compare.
LP_THREADS = "4"
FRESH_RUNS = 21          # fresh processes per side, interleaved
REPETITIONS = "9"        # Google Benchmark repetitions per benchmark
# Both counted once the texture is in: their difference is frames alone.
CALLGRIND_FRAMES = (40, 100)
LARGE_RUNS = 7           # fresh processes per side for the large pictures
ESC_RUNS = 9
SCREEN_SIDE = "1024"     # the private screen's shorter side, which sizes the texture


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


def first_swap(session, program, folder=BUILD, textured=False):
    """ns from exec to the first swapped frame (the first drawn with a texture bound,
    if textured), and that frame's size."""
    read_fd, write_fd = os.pipe()
    env = dict(session.env, LD_PRELOAD=tool("libtumble_first_swap.so"), TUMBLE_STAMP_FD=str(write_fd))
    if textured:
        env["TUMBLE_TEXTURED"] = "1"
    process = subprocess.Popen([tool("tumble_stamp_exec")] + program, env=env, cwd=folder,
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


def no_pictures():
    """An empty folder: the program's first frame without reading anything."""
    folder = os.path.join(BUILD, "no-pictures")
    os.makedirs(folder, exist_ok=True)
    return folder


def first_textured(session, folder):
    """Median ns from exec to the program's first textured frame in folder, of the
    texture build of the same files in a fresh process with no window shown (the bare
    build), and of the program's first frame with no pictures, interleaved."""
    times = {"tumble": [], "build": [], "none": []}
    for _ in range(LARGE_RUNS):
        times["tumble"].append(first_swap(session, [os.path.join(BUILD, "tumble")], folder, textured=True)[0])
        out = subprocess.run([tool("tumble_texture_once"), "build", SCREEN_SIDE], env=session.env, cwd=folder,
                             check=True, capture_output=True, text=True, timeout=120).stdout
        times["build"].append(int(out))
        times["none"].append(first_swap(session, [os.path.join(BUILD, "tumble")], no_pictures())[0])
    return tuple(statistics.median(times[k]) for k in ("tumble", "build", "none"))


def esc_during_first_frame(session, folder):
    """Median ms from Esc to the program's end, Esc pressed as soon as its window is
    seen while the pictures in folder are read: from when xdotool has returned and from
    before it started; and the median ms from the window seen to the press."""
    after, before, seen_to_key = [], [], []
    for _ in range(ESC_RUNS):
        process = subprocess.Popen([os.path.join(BUILD, "tumble")], cwd=folder, env=session.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while not session.run("xdotool", "search", "--onlyvisible", "--class", "tumble").split():
                time.sleep(0.002)
            seen = time.monotonic()
            # No manager: the key goes to the window under the pointer, which the window
            # covers from its first map.
            subprocess.run(["xdotool", "key", "Escape"], env=session.env, check=True)
            pressed = time.monotonic()
            process.wait(timeout=60)
            ended = time.monotonic()
            after.append(1000 * (ended - pressed))
            before.append(1000 * (ended - seen))
            seen_to_key.append(1000 * (pressed - seen))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    return statistics.median(after), statistics.median(before), statistics.median(seen_to_key)


def large_pictures():
    """(label, folder) of the large pairs whose first textured frame is timed, each
    written once."""
    pairs = []
    for label, kind, side in (("8192x8192 24-bit", "24bit", 8192), ("16384x16384 8-bit", "8bit", 16384),
                              ("32000x32000 sparse RLE8", "sparse", 32000)):
        folder = os.path.join(PICTURES, f"first-{kind}-{side}")
        if not os.path.exists(os.path.join(folder, "1024a.bmp")):
            os.makedirs(folder, exist_ok=True)
            subprocess.run([os.path.join(PICTURES, "tools", "make_large_pairs"), folder, kind, str(side)], check=True)
        pairs.append((label, folder))
    return pairs


def callgrind_frames(session, frames):
    """Instructions inside that many frames, drawn once the texture is in: (own, total)."""
    out_file = os.path.join(BUILD, f"callgrind.frames{frames}.out")
    program = tool("tumble_frame_bench")
    subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                    "--toggle-collect=*countedFrames*", "--callgrind-out-file=" + out_file,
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
    folder = os.path.join(PICTURES, f"pair-{side}")
    if not os.path.exists(os.path.join(folder, "1024a.bmp")):
        os.makedirs(folder, exist_ok=True)
        subprocess.run([os.path.join(PICTURES, "tools", "make_large_pairs"), folder, "24bit", str(side)], check=True)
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
        if kind == "24bit":
            sdl = cpu[f"decode/{kind}/sdl"]
            rows.append((f"decode 1024x1024 {label}, warm: SDL_LoadBMP / ours", f"{sdl / ours:.1f}x",
                         "at least 4x", verdict(sdl / ours, 4, at_most=False), f"SDL_LoadBMP {ms(sdl)}"))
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
        tumble, _, none = first_textured(session, BUILD)
        rows.append(("exec to first textured frame, sample pair, vs first frame with no pictures",
                     f"{tumble / none:.2f}x", "-", "-", f"tumble {ms(tumble)}, no pictures {ms(none)}"))
        for label, folder in large_pictures():
            tumble, build, none = first_textured(session, folder)
            floor = max(build, none)
            rows.append((f"exec to first textured frame, {label}, vs max(bare build, first frame with no pictures)",
                         f"{tumble / floor:.2f}x", "at most 1.15x", verdict(tumble / floor, 1.15),
                         f"tumble {ms(tumble)}, bare build {ms(build)}, no pictures {ms(none)}"))
        for label, folder in (("sample pair", BUILD), ("16384x16384 24-bit pair", large_pair(16384))):
            after, before, seen_to_key = esc_during_first_frame(session, folder)
            rows.append((f"Esc as the window is seen, {label} being read: ms to exit", f"{after:.0f}",
                         "at most 50", "met" if after <= 50 else f"missed by {after / 50:.2f}x",
                         f"{before:.0f} ms from the window seen, Esc sent {seen_to_key:.0f} ms after it"))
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

    with XSession("openbox") as session:
        times, cores, to_frame, _ = iconic.iconic_run(os.path.join(BUILD, "tumble"), tool("libtumble_bench_swap_log.so"),
                                                      BUILD, 5.0, session)
        rows.append(("cores while an icon (openbox, 5 s)", f"{cores:.3f}", "under 0.05",
                     verdict(cores, 0.05), f"{len(times)} frames swapped; first {to_frame:.1f} ms after it is shown again"))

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
