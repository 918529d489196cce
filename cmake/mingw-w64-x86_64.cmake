# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads flavour,
# whose libstdc++ has std::thread). Pass a prefix with the Windows libraries, such as a
# cross-built freeglut, in CMAKE_PREFIX_PATH; they are searched there, never on the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# With Wine on the host, the build's own tools (the sample pictures' writer) and ctest's
# tests run through it.
find_program(TUMBLE_WINE wine)
if(TUMBLE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TUMBLE_WINE})
endif()
