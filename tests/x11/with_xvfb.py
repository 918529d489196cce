"""Runs a command, a program built for the target, on a private Xvfb (optionally under a
window manager: --wm NAME) and exits with its status."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from xsession import TARGET_ENV, XSession  # noqa: E402


def main(argv):
    manager = None
    if argv[:1] == ["--wm"]:
        manager, argv = argv[1], argv[2:]
    with XSession(manager) as session:
        return subprocess.run(argv, env=dict(session.env, **TARGET_ENV)).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
