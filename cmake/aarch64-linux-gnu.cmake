# Cross-compiling for Linux on arm64 with Debian's aarch64-linux-gnu toolchain, against
# a sysroot of Debian's arm64 packages (debian-cross.cmake). What the build runs of its
# own (the sample pictures' writer, the tests) starts through qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TUMBLE_CROSS_TRIPLET aarch64-linux-gnu)
set(TUMBLE_DEBIAN_ARCH arm64)
set(TUMBLE_MULTIARCH aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# The sysroot's loader, libraries and Mesa driver (llvmpipe): qemu looks every absolute
# path the program opens up in the sysroot first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TUMBLE_SYSROOT})

# The package: what Debian calls the architecture, and where dpkg-shlibdeps finds the
# libraries the program links (their packages it finds in the sysroot's dpkg database,
# named by DPKG_ADMINDIR: scripts/arm64/test).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TUMBLE_DEBIAN_ARCH})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${TUMBLE_SYSROOT_LIBRARY_DIRS})
