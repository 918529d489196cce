"""Runs the program on a private Xvfb, takes a screenshot after a couple of seconds,
ends it with Esc and prints where the picture went.
Usage: screenshot.py PROGRAM WORKING_DIR OUTPUT.png [ARGS...]"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "x11"))
from xsession import XSession  # noqa: E402


def main(program, working_dir, output, *args):
    with XSession() as session:
        demo = session.launch(os.path.abspath(program), *args, cwd=working_dir)
        window = session.find_window()
        if window is None:
            demo.kill()
            print("the program's window never appeared", file=sys.stderr)
            return 1
        time.sleep(2)
        session.screenshot().save_png(output)
        session.key(window, "Escape")
        demo.wait(timeout=10)
    print(os.path.abspath(output))
    return demo.returncode


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
