# Cross-compiling for 32-bit x86 Linux with Debian's i686-linux-gnu toolchain, against a
# sysroot of Debian's i386 packages (scripts/fetch-sysroot.sh i386 DIR makes one): give it
# as -DTUMBLE_SYSROOT=... or in the environment as TUMBLE_SYSROOT. The programs run on this
# machine as they are: each names the sysroot's loader and library folders itself, so no
# emulator and no library path of the environment is needed, and the host's own programs
# see none of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

if(NOT TUMBLE_SYSROOT AND DEFINED ENV{TUMBLE_SYSROOT})
  set(TUMBLE_SYSROOT $ENV{TUMBLE_SYSROOT})
endif()
if(NOT TUMBLE_SYSROOT)
  message(FATAL_ERROR "Name the i386 sysroot: -DTUMBLE_SYSROOT=DIR or TUMBLE_SYSROOT=DIR in the environment")
endif()
set(TUMBLE_SYSROOT ${TUMBLE_SYSROOT} CACHE PATH "The i386 sysroot: Debian's i386 packages unpacked")
# try_compile's projects read this file again, without the cache.
set(ENV{TUMBLE_SYSROOT} ${TUMBLE_SYSROOT})
set(CMAKE_SYSROOT ${TUMBLE_SYSROOT})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files only, and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_LIBDIR} ${TUMBLE_SYSROOT}/usr/lib/i386-linux-gnu/pkgconfig:${TUMBLE_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TUMBLE_SYSROOT})

# The sysroot's loader, and its library folders as DT_RPATH, which (unlike DT_RUNPATH)
# also holds for the libraries the GL loads itself (libGLX_mesa).
set(TUMBLE_I386_LIBRARY_PATH ${TUMBLE_SYSROOT}/lib/i386-linux-gnu:${TUMBLE_SYSROOT}/usr/lib/i386-linux-gnu)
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
  "LIBGL_DRIVERS_PATH=${TUMBLE_SYSROOT}/usr/lib/i386-linux-gnu/dri LD_LIBRARY_PATH=${TUMBLE_I386_LIBRARY_PATH}"
  CACHE INTERNAL "What the target's programs alone are given to draw")
