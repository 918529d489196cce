"""A private X server, an optional window manager, and the tools to drive and
look at the real program in it: geometry, keys and screenshots."""

import os
import re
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
    """Xvfb on a display number of its own, with a window manager if one is named."""

    def __init__(self, window_manager=None):
        self.window_manager = window_manager
        self.home = tempfile.mkdtemp(prefix="tumble-xsession-")
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.manager = None
        if window_manager:
            self._start_window_manager(window_manager)

    def _start_window_manager(self, name):
        command = {
            "openbox": ["openbox", "--sm-disable"],
            "fluxbox": ["fluxbox"],
            "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"],
        }[name]
        self.manager = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        if not wait_for(self._manager_ready, timeout=20):
            raise RuntimeError(f"{name} did not take over the screen")
        time.sleep(0.5)  # let it finish setting up before clients arrive

    def _manager_ready(self):
        return "window id #" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")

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
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen([program, *args], cwd=cwd, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    # --- finding and measuring the program's window ---

    def find_window(self, timeout=10):
        """The id of the program's window: the one asking for 640x480 at 100,100."""
        def search():
            tree = self.run("xwininfo", "-root", "-tree")
            for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
                hints = self.run("xprop", "-id", window, "WM_NORMAL_HINTS")
                if "user specified size: 640 by 480" in hints:
                    return window
            return None
        return wait_for(search, timeout)

    def client_geometry(self, window):
        """(x, y, width, height) of the client area on the screen."""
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

    def windowed_geometry(self, window):
        """(frame x, frame y, client width, client height): what leaving full screen restores."""
        x, y, width, height = self.client_geometry(window)
        left, _, top, _ = self.frame_extents(window)
        return x - left, y - top, width, height

    # --- input ---

    def focus(self, window):
        # Without a window manager focus follows the pointer, so put it there too.
        x, y, w, h = self.client_geometry(window)
        self.run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        self.run("xdotool", "windowfocus", "--sync", window)

    def key(self, window, *keys):
        self.focus(window)
        # A plain key to the focused window: sending to a window that then closes
        # would leave the key down in the server.
        self.run("xdotool", "key", *keys, check=True)

    # --- looking ---

    def screenshot(self):
        return Image.from_xwd(subprocess.run(["xwd", "-root", "-silent"], env=self.env,
                                             capture_output=True, timeout=30, check=True).stdout)


class SessionTestCase(unittest.TestCase):
    """Tests that share one X session, under the class's window manager."""

    window_manager = WINDOW_MANAGER

    @classmethod
    def setUpClass(cls):
        cls.x = XSession(cls.window_manager)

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
