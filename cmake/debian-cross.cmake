# What every cross build for Linux with a Debian cross toolchain shares, included by
# each architecture's toolchain file once it has set:
#   CMAKE_SYSTEM_PROCESSOR
#   TUMBLE_CROSS_TRIPLET  the toolchain's prefix (aarch64-linux-gnu-gcc, ...)
#   TUMBLE_DEBIAN_ARCH    what Debian calls the architecture (arm64, i386)
#   TUMBLE_MULTIARCH      the sysroot's library folder name (aarch64-linux-gnu, i386-linux-gnu)
# The sysroot is Debian's packages of that architecture unpacked (scripts/fetch-sysroot.sh
# ARCH DIR makes one): given as -DTUMBLE_SYSROOT=... or in the environment as TUMBLE_SYSROOT.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TUMBLE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TUMBLE_CROSS_TRIPLET}-g++)

if(NOT TUMBLE_SYSROOT AND DEFINED ENV{TUMBLE_SYSROOT})
  set(TUMBLE_SYSROOT $ENV{TUMBLE_SYSROOT})
endif()
if(NOT TUMBLE_SYSROOT)
  message(FATAL_ERROR "Name the ${TUMBLE_DEBIAN_ARCH} sysroot: -DTUMBLE_SYSROOT=DIR or TUMBLE_SYSROOT=DIR in the environment")
endif()
set(TUMBLE_SYSROOT ${TUMBLE_SYSROOT} CACHE PATH "The ${TUMBLE_DEBIAN_ARCH} sysroot: Debian's ${TUMBLE_DEBIAN_ARCH} packages unpacked")
# try_compile's projects read the toolchain file again, without the cache.
set(ENV{TUMBLE_SYSROOT} ${TUMBLE_SYSROOT})
set(CMAKE_SYSROOT ${TUMBLE_SYSROOT})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files only, and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_LIBDIR} ${TUMBLE_SYSROOT}/usr/lib/${TUMBLE_MULTIARCH}/pkgconfig:${TUMBLE_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TUMBLE_SYSROOT})

# The sysroot's library folders, which the program runs from.
set(TUMBLE_SYSROOT_LIBRARY_DIRS ${TUMBLE_SYSROOT}/lib/${TUMBLE_MULTIARCH} ${TUMBLE_SYSROOT}/usr/lib/${TUMBLE_MULTIARCH})
