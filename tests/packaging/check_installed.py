"""Checks an installed tumble as a desktop user meets it: the icon files the theme
holds, and the program started as its menu entry starts it, on a private Xvfb, showing
the sample picture and ending silently on Esc; and the entry opening a bitmap as a file
manager's "Open with" does (gio launch for the system's, else the Exec line expanded).
Usage: check_installed.py ROOT   (/ for the system, or a folder the package was unpacked in)"""

import configparser
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "x11"))
from xsession import EMULATOR, FULL_SCREEN, XSession, near, wait_for  # noqa: E402
from test_names import uniform_bmp  # noqa: E402

PREFIX = "/usr"
BLACK = (0, 0, 0)  # the sample's centre texel, opaque in all three squares
RED = (255, 0, 0)  # a bitmap of the check's own, which the samples never show


def fail(message):
    print(f"check_installed: {message}", file=sys.stderr)
    sys.exit(1)


def png_size(path):
    """(width, height) of a PNG whose chunks' checksums and image data are sound."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    offset, size, idat = 8, None, b""
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        (crc,) = struct.unpack(">I", data[offset + 8 + length:offset + 12 + length])
        if zlib.crc32(kind + body) != crc:
            fail(f"{path}: bad checksum in {kind}")
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    width, height = size
    if len(zlib.decompress(idat)) != height * (1 + 4 * width):
        fail(f"{path}: image data does not fill {width}x{height} RGBA")
    return size


def check_icons(root):
    themes = os.path.join(root, PREFIX.lstrip("/"), "share/icons/hicolor")
    # The theme holds other programs' icons too; 48x48 is the size every theme must have.
    folders = sorted(folder for folder in os.listdir(themes)
                     if os.path.exists(os.path.join(themes, folder, "apps/tumble.png")))
    if "48x48" not in folders:
        fail(f"no 48x48 icon in the hicolor theme, only {folders}")
    for folder in folders:
        width, height = (int(side) for side in folder.split("x"))
        if png_size(os.path.join(themes, folder, "apps/tumble.png")) != (width, height):
            fail(f"the icon in {folder} has another size")
    print(f"icons: {', '.join(folders)}")


def entry_path(root):
    return os.path.join(root, PREFIX.lstrip("/"), "share/applications/tumble.desktop")


def menu_entry(root, file=None):
    """The command, as the Exec line expands for one file (none: started from the menu),
    and the working folder of the menu entry, inside root."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(entry_path(root))
    section = entry["Desktop Entry"]
    inside = lambda path: os.path.join(root, path.lstrip("/"))  # noqa: E731
    program, *arguments = shlex.split(section["Exec"])
    if "%f" not in arguments or section.get("MimeType") != "image/bmp;image/x-bmp;":
        fail(f"the entry does not open bitmaps: Exec={section['Exec']} MimeType={section.get('MimeType')}")
    command = [inside(program)] + [file for argument in arguments if argument == "%f" and file]
    return command, inside(section["Path"])


def check_menu_start(root):
    (program,), folder = menu_entry(root)
    with XSession() as session:
        demo = session.launch(program, cwd=folder)
        window = session.find_window()
        if window is None:
            demo.kill()
            fail(f"{program} opened no window")
        x, y, width, height = FULL_SCREEN
        centre = (x + width // 2, y + height // 2)

        def textured():
            pixel = session.screenshot().pixel(*centre)
            return pixel if near(pixel, BLACK) else None
        if not wait_for(textured, timeout=10):
            demo.kill()
            fail(f"the centre of the screen never showed the picture: {session.screenshot().pixel(*centre)}")
        session.key(window, "Escape")
        out, err = demo.communicate(timeout=10)
    if demo.returncode != 0 or out or err:
        fail(f"it ended with status {demo.returncode}, printing {out!r} {err!r}")
    print(f"menu start: {program} in {folder} shows the picture, Esc ends it silently")


def desktop_quoted(argument):
    """An argument as an Exec line holds it: in double quotes where it needs them."""
    if not any(c in argument for c in " \t\n\"'\\><~|&;$*?#()`"):
        return argument
    return '"' + "".join("\\" + c if c in '"`$\\' else c for c in argument) + '"'


def entry_inside(root, folder):
    """The menu entry itself where root is the system; else a copy in folder whose Exec
    and Path lead into root, as the unpacked package has them, and whose program starts
    through the emulator where there is one."""
    if root == "/" and not EMULATOR:
        return entry_path(root)
    inside = lambda path: os.path.join(root, path.lstrip("/"))  # noqa: E731
    lines = []
    for line in open(entry_path(root)).read().splitlines():
        key, _, value = line.partition("=")
        if key == "Exec":
            program, *arguments = shlex.split(value)
            command = [desktop_quoted(a) for a in [*EMULATOR, inside(program)]] + arguments
            line = "Exec=" + " ".join(command)
        elif key == "Path":
            line = f"Path={inside(value)}"
        lines.append(line)
    copy = os.path.join(folder, "tumble.desktop")
    with open(copy, "w") as f:
        f.write("\n".join(lines) + "\n")
    return copy


def check_open_with(root):
    """A bitmap of its own in a folder with a space in its name, opened with the entry:
    its red, not the samples in the entry's folder, covers the centre."""
    pictures = tempfile.mkdtemp(prefix="tumble open with ")
    picture = os.path.join(pictures, "my picture.bmp")
    uniform_bmp(picture, 64, 64, RED)
    by_gio = shutil.which("gio")
    try:
        with XSession() as session:
            if by_gio:
                # As a file manager would: GLib reads the entry and expands Exec itself.
                entry = entry_inside(root, pictures)
                subprocess.run(["gio", "launch", entry, picture], env=session.env, check=True, timeout=30)
                demo = None
            else:
                (program, *arguments), folder = menu_entry(root, picture)
                demo = session.launch(program, *arguments, cwd=folder)
            window = session.find_window()
            if window is None:
                fail("opening a bitmap with the entry opened no window")
            x, y, width, height = FULL_SCREEN
            centre = (x + width // 2, y + height // 2)
            if not wait_for(lambda: session.screenshot().pixel(*centre) == RED, timeout=10):
                fail(f"the bitmap opened never showed: the centre is {session.screenshot().pixel(*centre)}")
            session.key(window, "Escape")
            if demo:
                out, err = demo.communicate(timeout=10)
                if demo.returncode != 0 or out or err:
                    fail(f"it ended with status {demo.returncode}, printing {out!r} {err!r}")
            elif not wait_for(lambda: '("tumble" "Tumble")' not in session.run("xwininfo", "-root", "-tree")):
                fail("Esc did not end the program gio launch started")
    finally:
        shutil.rmtree(pictures, ignore_errors=True)
    print(f"open with: {'gio launch' if by_gio else 'the Exec line expanded'} shows {picture}, Esc ends it")


def check_registered(root):
    """Installed on the system, the entry is in the desktop's cache of what opens a
    bitmap: the system's trigger for the entries' folder wrote it."""
    if root != "/":
        return
    cache = configparser.ConfigParser(interpolation=None)
    cache.read(os.path.join(os.path.dirname(entry_path(root)), "mimeinfo.cache"))
    for kind in ("image/bmp", "image/x-bmp"):
        if "tumble.desktop" not in cache.get("MIME Cache", kind, fallback="").split(";"):
            fail(f"the desktop does not know that tumble opens {kind}: see mimeinfo.cache")
    print("registered: mimeinfo.cache names tumble.desktop for image/bmp and image/x-bmp")


def main(root):
    check_icons(root)
    check_menu_start(root)
    check_registered(root)
    check_open_with(root)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        fail("usage: check_installed.py ROOT")
    sys.exit(main(sys.argv[1]))
