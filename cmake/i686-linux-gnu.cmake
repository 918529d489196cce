# Cross-compiling for 32-bit x86 Linux with Debian's i686-linux-gnu toolchain, against a
# sysroot of Debian's i386 packages (debian-cross.cmake). The programs run on this
# machine as they are: each names the sysroot's loader and library folders itself, so no
# emulator and no library path of the environment is needed, and the host's own programs
# see none of it.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TUMBLE_CROSS_TRIPLET i686-linux-gnu)
set(TUMBLE_DEBIAN_ARCH i386)
set(TUMBLE_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# The sysroot's loader, and its library folders as DT_RPATH, which (unlike DT_RUNPATH)
# also holds for the libraries the GL loads itself (libGLX_mesa).
string(REPLACE ";" ":" TUMBLE_I386_LIBRARY_PATH "${TUMBLE_SYSROOT_LIBRARY_DIRS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,--dynamic-linker=${TUMBLE_SYSROOT}/lib/ld-linux.so.2 -Wl,--disable-new-dtags -Wl,-rpath,${TUMBLE_I386_LIBRARY_PATH}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--disable-new-dtags -Wl,-rpath,${TUMBLE_I386_LIBRARY_PATH}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,--disable-new-dtags -Wl,-rpath,${TUMBLE_I386_LIBRARY_PATH}")
# CMake runs the build's own programs (the sample pictures' and the icon's writers) and
# the GoogleTest binaries through the loader by name; the Python tests start them as
# they are, and no emulator's skips or slack apply.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TUMBLE_SYSROOT}/lib/ld-linux.so.2)
set(TUMBLE_EMULATOR "")
# What drawing takes besides, handed by the tests to the program alone (TUMBLE_TARGET_ENV):
# Mesa's driver folder, which the host's Xvfb, given it, would take for its own and then
# offer no GLX; and the library folders again for the driver's libLLVM, whose own
# DT_RUNPATH hides the program's DT_RPATH from what it needs.
set(TUMBLE_TARGET_ENV
  "LIBGL_DRIVERS_PATH=${TUMBLE_SYSROOT}/usr/lib/${TUMBLE_MULTIARCH}/dri LD_LIBRARY_PATH=${TUMBLE_I386_LIBRARY_PATH}"
  CACHE INTERNAL "What the target's programs alone are given to draw")
