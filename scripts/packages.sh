# Sourced by the other scripts: installs the Debian packages a step needs, as root or
# through sudo, or prints the exact apt-get line and stops.
need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo="sudo"
    else
      # Whether this user may use sudo is not known here; root may always install.
      echo "Missing packages. Install them as root (through sudo, if you may use it):" >&2
      echo "  apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  fi
  echo "Installing: ${missing[*]}"
  # env carries the setting across sudo, which would drop it; the timeout waits for
  # another installer's lock rather than failing.
  local apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q)
  # update gives up at once on the package lists' lock, which that timeout does not
  # cover: try again for as long as install would wait.
  local log attempt
  log=$(mktemp)
  for attempt in $(seq 120); do
    "${apt[@]}" update >/dev/null 2>"$log" && break
    if ! grep -q "Could not get lock" "$log" || [ "$attempt" -eq 120 ]; then
      cat "$log" >&2
      rm -f "$log"
      exit 1
    fi
    sleep 5
  done
  cat "$log" >&2
  rm -f "$log"
  "${apt[@]}" install -y "${missing[@]}" >/dev/null
}

# Every package a script here installs, listed once. What building and running the program takes:
BUILD_PACKAGES=(cmake g++ make pkg-config freeglut3-dev libgl-dev libx11-dev liblcms2-dev libgl1-mesa-dri libglx-mesa0)
# What showing it on a virtual display and taking its picture takes.
XVFB_PACKAGES=(python3 xvfb x11-utils x11-apps xdotool)
# What the whole suite takes besides: the sanitizer build, GoogleTest, valgrind, the
# window managers the window tests run under and the tools that drive them.
TEST_PACKAGES=(clang libclang-rt-14-dev libgtest-dev valgrind wmctrl dbus x11-xserver-utils
  openbox fluxbox xfwm4 metacity twm i3-wm weston xwayland awesome icewm jwm pekwm)
# The Windows build: the mingw-w64 cross compiler, and Wine to run what it makes.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix wine wine64 libgtest-dev)
# The benchmarks (a window manager and wmctrl for the window nobody sees).
BENCH_PACKAGES=(libbenchmark-dev libstb-dev libsdl2-dev valgrind openbox wmctrl)
# What the web build takes (emscripten brings Node.js where the system has none), and
# the browsers its test drives: Firefox on an Xvfb of its own, the page from Python's
# http.server as from any static host.
WEB_PACKAGES=(emscripten)
BROWSER_PACKAGES=(chromium firefox-esr xvfb python3)
# npm, for the browser test's packages, where the system's Node.js came without it
# (Debian's own does).
NPM_PACKAGES=(npm)
# What making and checking the packages takes.
PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils groff-base man-db libglib2.0-bin)
# The arm64 build: the cross compiler, file to tell what it made, and qemu to run that
# (started through the emulator by name, never through binfmt).
ARM64_PACKAGES=(cmake make pkg-config file g++-aarch64-linux-gnu qemu-user)
# What the arm64 sysroot holds besides their dependencies, fetched from Debian's arm64
# packages (scripts/fetch-sysroot.sh arm64 DIR): the program's and the tests' libraries, and
# Mesa's software driver, llvmpipe, for the emulated program to draw with.
ARM64_SYSROOT_PACKAGES=(freeglut3-dev libgl-dev libx11-dev liblcms2-dev libgtest-dev libgl1-mesa-dri
  libglx-mesa0)
# The i386 build: Debian's i686 cross compiler (gcc-multilib would remove the arm64 one),
# run natively through the i386 sysroot's own loader.
I386_PACKAGES=(cmake make pkg-config file g++-i686-linux-gnu)
# What the i386 sysroot holds besides their dependencies (scripts/fetch-sysroot.sh i386
# DIR): the program's and the tests' libraries and Mesa's llvmpipe, which the 32-bit
# program draws with.
I386_SYSROOT_PACKAGES=(freeglut3-dev libgl-dev libx11-dev liblcms2-dev libgtest-dev libgl1-mesa-dri
  libglx-mesa0)
