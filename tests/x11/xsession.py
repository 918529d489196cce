"""A private X server, an optional window manager, and the tools to drive and
look at the real program in it: geometry, keys and screenshots."""

import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024
FULL_SCREEN = (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)

# What the test registration hands every test: the program, the folder with the
# sample pictures, and the window manager to run under (none when unset).
PROGRAM = os.path.abspath(os.environ.get("TUMBLE_PROGRAM", "build/tumble"))
SAMPLES = os.path.abspath(os.environ.get("TUMBLE_SAMPLES", "build"))
WINDOW_MANAGER = os.environ.get("TUMBLE_WM") or None
# What a cross build's programs start through (qemu-aarch64 -L SYSROOT for arm64); none
# for a native build.
EMULATOR = shlex.split(os.environ.get("TUMBLE_EMULATOR", ""))
# Settings for the target's programs alone ("NAME=value" words), never for the X server
# or the tools: the i386 build's Mesa driver folder, which Xvfb would take for its own.
TARGET_ENV = dict(word.split("=", 1) for word in shlex.split(os.environ.get("TUMBLE_TARGET_ENV", "")))
# A library preloaded into the program, if any: the slow-frame mode's, which makes every
# buffer swap take 250 ms longer, as a frame takes under emulation.
PRELOAD = os.environ.get("TUMBLE_PRELOAD") and os.path.abspath(os.environ["TUMBLE_PRELOAD"])
# How much longer each frame takes then; a frame on the screen may be that much older.
SLOW_FRAME_MS = int(os.environ.get("TUMBLE_SLOW_SWAP_MS", "250")) if PRELOAD else 0
# How much longer than a native frame one may take here: a slowed frame, and under an
# emulator a second more (qemu on two CPUs draws a full-screen frame in up to that).
EXTRA_FRAME_MS = SLOW_FRAME_MS + (1000 if EMULATOR else 0)
# How much older than a screenshot the frame it shows may be: the server's 150 ms to
# show a frame swapped, and a slow frame's extra.
FRAME_AGE_MS = 150 + EXTRA_FRAME_MS
# A window placed anew is on its place two frames after the manager restored it: the one
# drawn at its new size, which the restore comes in the middle of, and the one a manager
# that places a window only as it is drawn (weston) answers with. A user of a slow machine
# sees it hold still elsewhere that much longer before it moves.
FRAMES_TO_PLACE = 2


def still_for_a_user(measure, seconds):
    """measure()'s value once it has held still as long as a user who waits `seconds`
    before pressing again sees it hold still: longer by the frames placing the window
    takes where frames are slow. None if it never does."""
    pause = seconds + FRAMES_TO_PLACE * EXTRA_FRAME_MS / 1000
    return steady(measure, samples=round(pause / 0.1) + 1, interval=0.1)

# What a manager decides for itself, so the program neither can nor should:
# - i3 tiles a window that is not floating; its tile is its place and size.
MANAGER_TILES = WINDOW_MANAGER in ("i3_tiled", "awesome_tiled")
# - weston 10 ignores the position a managed X window asks for (only the size is taken)
#   and reads one only when it maps a window; its own restore from full screen lands 32
#   pixels up and left of where the window was. The program places its own window by
#   mapping it again; a move from outside stays ignored, and so does where the window
#   was before a full screen entered from outside.
MANAGER_PLACES = WINDOW_MANAGER == "weston"
# - Xwayland's root window holds no picture of the windows: xwd cannot read it.
SCREENSHOTS = WINDOW_MANAGER != "weston"
# - weston's headless backend has no seat, and moving the pointer there crashed Xwayland.
POINTER = WINDOW_MANAGER != "weston"


# How far a colour channel may be from the exact answer: the clear colour 0.5 comes out
# as 127 or 128, and a driver may round a blend either way; two steps leave room for that.
TOLERANCE = 2


def near(observed, expected):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(observed, expected))


def steady(measure, samples=6, interval=0.1, timeout=20.0):
    """measure()'s value once it has been the same `samples` times running, interval
    seconds apart; None if it never holds still that long within timeout."""
    deadline = time.monotonic() + timeout
    last, count = None, 0
    while time.monotonic() <= deadline:
        value = measure()
        count = count + 1 if count and value == last else 1
        last = value
        if count >= samples:
            return value
        time.sleep(interval)
    return None


def wait_for(predicate, timeout=10.0, interval=0.05):
    """Polls until predicate() returns a true value, which it returns; None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(interval)


class XSession:
    """Xvfb on a display number of its own, with a window manager if one is named; or,
    for "weston", weston's headless compositor with the X server it starts, Xwayland."""

    def __init__(self, window_manager=None, screen=(SCREEN_WIDTH, SCREEN_HEIGHT), server_options=()):
        self.window_manager = window_manager
        self.home = tempfile.mkdtemp(prefix="tumble-xsession-")
        self.manager = None
        self.server = None
        if window_manager == "weston":
            self._start_weston(screen)
            return
        read_fd, write_fd = os.pipe()
        # -noreset also keeps modes added with xrandr between its short-lived clients.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
             "-noreset", "-nolisten", "tcp", *server_options],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self._use_display(":" + number)
        if window_manager:
            self._start_window_manager(window_manager)

    def _use_display(self, display):
        self.display = display
        # A private home: the managers' settings and configuration are read from there.
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_RUNTIME_DIR=self.home)
        self.env.pop("WAYLAND_DISPLAY", None)

    def _start_window_manager(self, name):
        xfwm4 = ["dbus-run-session", "--", "xfwm4", "--sm-client-disable"]
        command = {
            "openbox": ["openbox", "--sm-disable"],
            "fluxbox": ["fluxbox"],
            "xfwm4": xfwm4 + ["--compositor=off"],
            "xfwm4_compositor": xfwm4 + ["--compositor=on"],
            # Its default: compositing on.
            "metacity": ["dbus-run-session", "--", "metacity", "--sm-disable"],
            "twm": ["twm"],
            "i3_floating": ["i3", "-c", self._i3_config()],
            "i3_tiled": ["i3", "-c", self._i3_config()],
            # Its own configuration, whose first layout is floating; tiled, its next.
            "awesome_floating": ["awesome", "-c", self._awesome_config("floating")],
            "awesome_tiled": ["awesome", "-c", self._awesome_config("tile")],
            "icewm": ["icewm"],
            # Their own configurations: jwm's with its tray along the bottom, pekwm's
            # copied into the home as it first starts.
            "jwm": ["jwm"],
            "pekwm": ["pekwm"],
        }[name]
        self.manager = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        ready = self._twm_ready if name == "twm" else self._manager_ready
        if not wait_for(ready, timeout=20):
            raise RuntimeError(f"{name} did not take over the screen")
        time.sleep(0.5)  # let it finish setting up before clients arrive

    def _i3_config(self):
        """A minimal configuration: no bar."""
        path = os.path.join(self.home, "i3.config")
        with open(path, "w") as f:
            f.write("# i3 config file (v4)\nfont pango:monospace 8\n")
        return path

    def _awesome_config(self, layout):
        """awesome's own configuration, its tags starting in the layout named."""
        with open("/etc/xdg/awesome/rc.lua") as f:
            config = f.read()
        path = os.path.join(self.home, f"awesome-{layout}.lua")
        with open(path, "w") as f:
            f.write(config.replace("awful.layout.layouts[1])", f"awful.layout.suit.{layout})"))
        return path

    def _manager_ready(self):
        return "window id #" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")

    def _twm_ready(self):
        # twm sets no EWMH property; its own windows under the root show it has started.
        return re.search(r"^\s+[1-9]\d* child", self.run("xwininfo", "-root", "-children"), re.M)

    def _start_weston(self, screen):
        log = os.path.join(self.home, "weston.log")
        env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=self.home)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.manager = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", f"--width={screen[0]}",
             f"--height={screen[1]}", "--idle-time=0", "--socket=tumble-wayland", f"--log={log}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

        def display():
            with open(log) if os.path.exists(log) else open(os.devnull) as f:
                found = re.search(r"xserver listening on display (:\d+)", f.read())
            return found and found.group(1)
        number = wait_for(display, timeout=20)
        if not number:
            raise RuntimeError("weston did not start its X server")
        self._use_display(number)
        # Xwayland starts with its first client, and weston's window manager with it.
        if not wait_for(self._manager_ready, timeout=20):
            raise RuntimeError("weston's window manager did not start")
        time.sleep(0.5)

    def close(self):
        for process in (self.manager, self.server):
            if process and process.poll() is None:
                try:
                    os.killpg(process.pid, 15) if process is self.manager else process.terminate()
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def run(self, *command, check=False):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command}: {result.stderr.strip()}")
        return result.stdout

    def launch(self, program, *args, cwd=None, extra_env=None):
        """Starts a program built for the target: through the emulator, where there is one."""
        env = dict(self.env, **TARGET_ENV, **(extra_env or {}))
        if PRELOAD and program == PROGRAM:
            env["LD_PRELOAD"] = " ".join(filter(None, [PRELOAD, env.get("LD_PRELOAD")]))
        emulator = list(EMULATOR)
        # The emulated program's loader is to preload the library, not the emulator's,
        # which cannot and says so.
        if emulator and "qemu" in os.path.basename(emulator[0]) and "LD_PRELOAD" in env:
            emulator += ["-E", f"LD_PRELOAD={env.pop('LD_PRELOAD')}"]
        return subprocess.Popen([*emulator, program, *args], cwd=cwd, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    # --- finding and measuring the program's window ---

    def find_window(self, timeout=10):
        """The id of the program's window: the one of its class asking for 640x480 at
        100,100. The class narrows the search from the tree alone: a manager's own windows
        number in the hundreds (fluxbox: 173), and a look at each of them, one process a
        window, outlasts the timeout on a loaded machine."""
        def search():
            tree = self.run("xwininfo", "-root", "-tree")
            for window in re.findall(r'^\s+(0x[0-9a-f]+) .*\("tumble" "Tumble"\)', tree, re.M):
                hints = self.run("xprop", "-id", window, "WM_NORMAL_HINTS")
                if "user specified size: 640 by 480" in hints:
                    return window
            return None
        window = wait_for(search, timeout)
        if window and self.window_manager == "i3_floating":
            wait_for(lambda: "IsViewable" in self.run("xwininfo", "-id", window))
            # A window that starts full screen is tiled whatever the rules say; the user
            # floats it, as with i3's floating toggle.
            self.run("i3-msg", f"[id={window}] floating enable", check=True)
        return window

    def client_geometry(self, window):
        """(x, y, width, height) of the client area on the screen (xwininfo gives the
        outer corner, X border included; the program's window has none)."""
        info = self.run("xwininfo", "-id", window)
        def field(name):
            return int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the decoration, from the window manager's own word."""
        text = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        numbers = re.findall(r"-?\d+", text.split("=", 1)[1]) if "=" in text else []
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)

    def top_level(self, window):
        """The ancestor just below the root: the manager's frame window, or the window."""
        while True:
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)",
                               self.run("xwininfo", "-children", "-id", window)).group(1)
            if "(the root window)" in self.run("xwininfo", "-id", parent):
                return window
            window = parent

    def decoration(self, window):
        """(left, top) of the visible frame around the client: the manager's own word where
        it gives it, since a compositing manager's frame window also holds shadows; else the
        frame window's outer corner, X border included."""
        text = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        if "=" in text:
            left, _, top, _ = self.frame_extents(window)
            return left, top
        frame_x, frame_y, _, _ = self.client_geometry(self.top_level(window))
        x, y, _, _ = self.client_geometry(window)
        return x - frame_x, y - frame_y

    def windowed_geometry(self, window):
        """(frame x, frame y, client width, client height): what leaving full screen restores."""
        x, y, width, height = self.client_geometry(window)
        left, top = self.decoration(window)
        return x - left, y - top, width, height

    def resize_screen(self, width, height):
        """Sets the screen to a mode of that size, as a user's xrandr -s does (Xvfb's
        screen can shrink from its start-up size and grow back, not beyond)."""
        name = f"{width}x{height}"
        output = re.search(r"^(\S+) connected", self.run("xrandr"), re.M).group(1)
        if not re.search(rf"^\s+{name}\s", self.run("xrandr"), re.M):
            # Timings do not matter to a virtual screen; only the size does.
            self.run("xrandr", "--newmode", name, "60", str(width), str(width + 8), str(width + 16),
                     str(width + 24), str(height), str(height + 1), str(height + 2), str(height + 3),
                     check=True)
            self.run("xrandr", "--addmode", output, name, check=True)
        self.run("xrandr", "--output", output, "--mode", name, check=True)

    def supports(self, atom):
        """Whether the window manager lists the EWMH atom as supported."""
        return atom in self.run("xprop", "-root", "_NET_SUPPORTED")

    # --- input ---

    def focus(self, window):
        if self.window_manager == "weston":
            return  # no seat: keys go to the window directly
        # Without a window manager focus follows the pointer, so put it there too.
        x, y, w, h = self.client_geometry(window)
        self.run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        self.run("xdotool", "windowfocus", "--sync", window)

    def key(self, window, *keys, delay=None):
        """Presses the keys in turn, delay milliseconds apart when given."""
        spacing = ["--delay", str(delay)] if delay is not None else []
        if self.window_manager == "weston":
            # Its headless backend has no seat, so only a key sent to the window arrives.
            # xdotool's status is not to be trusted here: it fails on asking for the focus,
            # which Xwayland reports as PointerRoot, after the keys went out.
            self.run("xdotool", "key", "--window", window, *spacing, *keys)
            return
        self.focus(window)
        # A plain key to the focused window: sending to a window that then closes
        # would leave the key down in the server.
        self.run("xdotool", "key", *spacing, *keys, check=True)

    # --- looking ---

    def screenshot(self):
        return Image.from_xwd(subprocess.run(["xwd", "-root", "-silent"], env=self.env,
                                             capture_output=True, timeout=30, check=True).stdout)


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP whose pixel (x, y) is pixel(x, y), an (r, g, b); pixel may
    be one (r, g, b) for the whole picture."""
    stride = (width * 3 + 3) // 4 * 4
    if callable(pixel):
        rows = b"".join(
            b"".join(bytes(pixel(x, y)[::-1]) for x in range(width)).ljust(stride, b"\0") for y in range(height))
    else:
        rows = (bytes(pixel[::-1]) * width).ljust(stride, b"\0") * height
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 54) + header + rows


class SessionTestCase(unittest.TestCase):
    """Tests that share one X session, under the class's window manager."""

    window_manager = WINDOW_MANAGER

    screen = (SCREEN_WIDTH, SCREEN_HEIGHT)

    @classmethod
    def setUpClass(cls):
        cls.x = XSession(cls.window_manager, cls.screen)

    def run_and_watch(self, arguments, cwd, measure, expected, extra_env=None):
        """Starts the program in cwd, waits for it to cover the screen and for
        measure(screenshot) to give expected (a list: each in turn, those before the last
        required), then ends it with Esc. Returns (what measure gave last, stdout, stderr)
        once it has ended with status 0."""
        program = self.x.launch(PROGRAM, *arguments, cwd=cwd, extra_env=extra_env)
        seen = None

        def shows(wanted):
            nonlocal seen
            seen = measure(self.x.screenshot())
            return seen == wanted
        try:
            window = self.x.find_window()
            self.assertIsNotNone(window, "the program's window never appeared")
            self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN), "never went full screen")
            looks = expected if isinstance(expected, list) else [expected]
            for wanted in looks[:-1]:
                self.assertTrue(wait_for(lambda: shows(wanted), timeout=30), f"never showed {wanted}, only {seen}")
            wait_for(lambda: shows(looks[-1]), timeout=30)
            self.x.key(window, "Escape")
            out, err = program.communicate(timeout=10)
        finally:
            if program.poll() is None:
                program.kill()
                program.communicate()
        self.assertEqual(program.returncode, 0, err)
        return seen, out, err

    @classmethod
    def tearDownClass(cls):
        cls.x.close()


class Image:
    """An RGB picture, top row first, as the screen shows it."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_xwd(cls, data):
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
        colormap_entries = header[19]
        if bits_per_pixel not in (24, 32) or bytes_per_line < width * bits_per_pixel // 8:
            raise ValueError(f"expected 24 or 32 bits per pixel, header says {header}")
        step = bits_per_pixel // 8
        pixels = data[header_size + 12 * colormap_entries:]
        rgb = bytearray(width * height * 3)
        # Channel bytes within a pixel, lowest address first, for each byte order.
        if byte_order == 0:  # least significant byte first: B, G, R[, X]
            red, green, blue = 2, 1, 0
        else:
            red, green, blue = step - 3, step - 2, step - 1
        for y in range(height):
            row = pixels[y * bytes_per_line: y * bytes_per_line + width * step]
            out = rgb[y * width * 3:(y + 1) * width * 3]
            out[0::3], out[1::3], out[2::3] = row[red::step], row[green::step], row[blue::step]
            rgb[y * width * 3:(y + 1) * width * 3] = out
        return cls(width, height, bytes(rgb))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def save_png(self, path):
        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))
