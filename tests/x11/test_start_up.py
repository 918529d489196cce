"""The real program starting where the display, the desktop, the toolkit's options or the
memory are not what they should be: a display option the program cannot start with, or
memory refused before the window, is said in one line and ends it with status 1, an
option it can start with starts it, and a desktop whose manager was killed is one with
no manager."""

import os
import re
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xsession import FULL_SCREEN, PROGRAM, SAMPLES, XSession, wait_for  # noqa: E402

WINDOWED = (100, 100, 640, 480)
FAILING_MACHINE = os.environ.get("TUMBLE_FAILING_MACHINE")


class StartUpCase(unittest.TestCase):
    """Each class its own X server: a killed manager leaves its mark on the root."""

    server_options = ()

    @classmethod
    def setUpClass(cls):
        cls.x = XSession(server_options=cls.server_options)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()

    def launch(self, *args, extra_env=None):
        program = self.x.launch(PROGRAM, *args, cwd=SAMPLES, extra_env=extra_env)
        self.addCleanup(lambda: program.poll() is None and (program.kill(), program.communicate()))
        return program

    def window_of(self, program):
        found = wait_for(lambda: program.poll() is not None or self.x.run("xdotool", "search", "--class", "tumble")
                         .split(), timeout=20)
        if program.poll() is not None:
            self.fail(f"ended with {program.returncode}: {program.communicate()}")
        self.assertEqual(len(found), 1, found)
        return found[0]

    def expect_starts_full_screen_and_goes_back_on_f11(self, program, windowed=WINDOWED):
        window = self.window_of(program)
        self.assertTrue(wait_for(lambda: self.x.client_geometry(window) == FULL_SCREEN, timeout=10),
                        f"not full screen: {self.x.client_geometry(window)}")
        self.x.key(window, "F11")
        self.assertTrue(wait_for(lambda: self.x.windowed_geometry(window) == windowed, timeout=10),
                        f"F11 gave {self.x.windowed_geometry(window)}")
        self.x.key(window, "Escape")
        self.assertEqual(program.communicate(timeout=10), ("", ""))
        self.assertEqual(program.returncode, 0)



class OptionTest(StartUpCase):
    def test_each_display_and_toolkit_option_is_one_line_or_a_start(self):
        display = self.x.display
        unused = ":" + str(int(display[1:]) + 1000)  # no server there
        no_screen = "no such screen; screens are numbered from 0"
        cases = [
            # Xlib took these as a screen before the first: a report of five lines, or a crash.
            (["-display", f"{display}.-1"], None, f"tumble: -display {display}.-1: {no_screen}"),
            (["-display", f"{display}.2147483648"], None, f"tumble: -display {display}.2147483648: {no_screen}"),
            ([], {"DISPLAY": f"{display}.4294967295"}, f"tumble: DISPLAY {display}.4294967295: {no_screen}"),
            # Xvfb makes no indirect GLX contexts unless started with +iglx.
            (["-indirect"], None, "tumble: -indirect: the X server at"),
            ([], {"LIBGL_ALWAYS_INDIRECT": "true"}, "tumble: LIBGL_ALWAYS_INDIRECT: the X server at"),
            # The toolkit's own lines.
            (["-display", f"{display}.1"], None, "failed to open display"),
            (["-display", unused], None, "failed to open display"),
            (["-display"], None, "-display parameter must be followed by display name"),
            # Options the program starts with.
            (["-direct"], None, None),
            (["-sync"], None, None),
            (["-gldebug"], None, None),
            (["-display", f"{display}.0"], None, None),
        ]
        if FAILING_MACHINE:
            # The copy of a name this long is the one allocation of its size: refused,
            # it is the program's first std::bad_alloc, before any window.
            long_name = "n" * 100_000
            cases.append(([long_name], {"LD_PRELOAD": FAILING_MACHINE, "TUMBLE_FAIL_SIZE": str(len(long_name) + 1)},
                          "tumble: out of memory"))
        for arguments, env, said in cases:
            with self.subTest(arguments=[a if len(a) < 80 else f"{a[:8]}... ({len(a)} characters)" for a in arguments],
                              env=env):
                program = self.launch(*arguments, extra_env=env)
                if said is None:
                    self.expect_starts_full_screen_and_goes_back_on_f11(program)
                    continue
                out, err = program.communicate(timeout=20)
                self.assertEqual((program.returncode, out), (1, ""), err)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(said, err)



@unittest.skipIf(os.environ.get("TUMBLE_DRIVER_UNDER_SANITIZERS"),
                 "Mesa's indirect GLX client reads past the end of a server string, which "
                 "AddressSanitizer stops inside the driver: the indirect start is tested in the plain build")
class IndirectServerTest(StartUpCase):
    server_options = ("+iglx",)

    def test_indirect_starts_where_the_server_makes_indirect_contexts(self):
        self.expect_starts_full_screen_and_goes_back_on_f11(self.launch("-indirect"))

    def test_indirect_takes_a_geometry_any_gl_draws(self):
        """This server's indirect context answers no viewport limit (it read as 0x0 or
        as garbage): the size asked is taken, not refused as beyond the GL."""
        for arguments, env in [(["-indirect"], None), ([], {"LIBGL_ALWAYS_INDIRECT": "1"})]:
            with self.subTest(arguments=arguments, env=env):
                program = self.launch(*arguments, "-geometry", "800x600+40+30", extra_env=env)
                self.expect_starts_full_screen_and_goes_back_on_f11(program, windowed=(40, 30, 800, 600))


class KilledManagerTest(StartUpCase):
    def test_a_desktop_whose_manager_was_killed_is_one_without(self):
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.x.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        root_check = lambda: re.search(r"window id # (0x[0-9a-f]+)",  # noqa: E731
                                       self.x.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        self.assertTrue(wait_for(root_check, timeout=20), "openbox did not start")
        manager.send_signal(signal.SIGKILL)
        manager.wait()
        # The root still names the check window, which went with the manager's connection.
        check = root_check().group(1)
        self.assertTrue(wait_for(lambda: subprocess.run(["xwininfo", "-id", check], env=self.x.env,
                                                        capture_output=True).returncode != 0, timeout=10))
        self.expect_starts_full_screen_and_goes_back_on_f11(self.launch())


del StartUpCase  # not a test of its own

if __name__ == "__main__":
    unittest.main()
