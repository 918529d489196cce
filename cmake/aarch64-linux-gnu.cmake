# Cross-compiling for Linux on arm64 with Debian's aarch64-linux-gnu toolchain, against
# a sysroot of Debian's arm64 packages (scripts/fetch-sysroot.sh arm64 DIR makes one): give it
# as -DTUMBLE_SYSROOT=... or in the environment as TUMBLE_SYSROOT. What the build runs of
# its own (the sample pictures' writer, the tests) starts through qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT TUMBLE_SYSROOT AND DEFINED ENV{TUMBLE_SYSROOT})
  set(TUMBLE_SYSROOT $ENV{TUMBLE_SYSROOT})
endif()
if(NOT TUMBLE_SYSROOT)
  message(FATAL_ERROR "Name the arm64 sysroot: -DTUMBLE_SYSROOT=DIR or TUMBLE_SYSROOT=DIR in the environment")
endif()
set(TUMBLE_SYSROOT ${TUMBLE_SYSROOT} CACHE PATH "The arm64 sysroot: Debian's arm64 packages unpacked")
# try_compile's projects read this file again, without the cache.
set(ENV{TUMBLE_SYSROOT} ${TUMBLE_SYSROOT})
set(CMAKE_SYSROOT ${TUMBLE_SYSROOT})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files only, and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_LIBDIR} ${TUMBLE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${TUMBLE_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TUMBLE_SYSROOT})

# The sysroot's loader, libraries and Mesa driver (llvmpipe): qemu looks every absolute
# path the program opens up in the sysroot first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TUMBLE_SYSROOT})

# The package: what Debian calls the architecture, and where dpkg-shlibdeps finds the
# libraries the program links (their packages it finds in the sysroot's dpkg database,
# named by DPKG_ADMINDIR: scripts/arm64/test).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${TUMBLE_SYSROOT}/lib/aarch64-linux-gnu ${TUMBLE_SYSROOT}/usr/lib/aarch64-linux-gnu)
