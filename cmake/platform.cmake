# The OpenGL and GLUT the program links, and which window-system file serves it:
# X11 on Unix desktops, Win32 on Windows, plain GLUT anywhere else (macOS), and the
# browser under the emscripten toolchain (web.cmake).
set(TUMBLE_FRAME_LOOP_SOURCE src/platform/glut/frame_loop_glut.cpp)
# How the project's own programs link the compiler's run-time, where that differs from
# the toolchain's way.
add_library(tumble_runtime INTERFACE)
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/web.cmake)
  return()
endif()
if(WIN32)
  set(default_window_system win32)
elseif(APPLE)
  set(default_window_system glut)
else()
  set(default_window_system x11)
endif()
set(TUMBLE_WINDOW_SYSTEM ${default_window_system} CACHE STRING
  "What the window's platform-only facts come from: x11, win32 or glut (web under emscripten)")
set_property(CACHE TUMBLE_WINDOW_SYSTEM PROPERTY STRINGS x11 win32 glut)

find_package(OpenGL REQUIRED)

# OpenGL for every target that draws. Apple keeps the fixed-function API, deprecated,
# so its warnings are silenced there and nowhere else.
add_library(tumble_opengl INTERFACE)
target_link_libraries(tumble_opengl INTERFACE OpenGL::GL)
if(APPLE)
  target_compile_definitions(tumble_opengl INTERFACE GL_SILENCE_DEPRECATION)
  target_compile_options(tumble_opengl INTERFACE -Wno-deprecated-declarations)
endif()

# GLUT: freeglut's own CMake package on Windows (a cross-built or vcpkg freeglut is
# found only that way), else CMake's module, which finds the macOS framework too.
add_library(tumble_glut INTERFACE)
target_link_libraries(tumble_glut INTERFACE tumble_opengl)
if(WIN32)
  find_package(FreeGLUT CONFIG QUIET)
  if(TARGET FreeGLUT::freeglut)
    target_link_libraries(tumble_glut INTERFACE FreeGLUT::freeglut)
  elseif(TARGET FreeGLUT::freeglut_static)
    target_link_libraries(tumble_glut INTERFACE FreeGLUT::freeglut_static)
    set(static_freeglut ON)
  else()
    find_package(GLUT REQUIRED)
    target_link_libraries(tumble_glut INTERFACE GLUT::GLUT)
    if(GLUT_glut_LIBRARY MATCHES "static")
      set(static_freeglut ON)
    endif()
  endif()
  # Without FREEGLUT_STATIC the header declares every call as imported from a DLL.
  if(static_freeglut)
    target_compile_definitions(tumble_glut INTERFACE FREEGLUT_STATIC)
    target_link_libraries(tumble_glut INTERFACE gdi32 winmm)
  endif()
else()
  find_package(GLUT REQUIRED)
  target_link_libraries(tumble_glut INTERFACE GLUT::GLUT)
endif()

# The mingw run-time (libstdc++, libgcc, winpthread) goes into each .exe, so the
# program and the tests run with the system's DLLs alone.
if(MINGW)
  target_link_options(tumble_runtime INTERFACE -static)
endif()

if(TUMBLE_WINDOW_SYSTEM STREQUAL "x11")
  find_package(X11 REQUIRED)
  set(TUMBLE_WINDOW_SYSTEM_SOURCE src/platform/x11/window_system_x11.cpp)
  set(TUMBLE_WINDOW_SYSTEM_LIBS X11::X11)
elseif(TUMBLE_WINDOW_SYSTEM STREQUAL "win32")
  set(TUMBLE_WINDOW_SYSTEM_SOURCE src/platform/win32/window_system_win32.cpp)
  set(TUMBLE_WINDOW_SYSTEM_LIBS user32)
elseif(TUMBLE_WINDOW_SYSTEM STREQUAL "glut")
  set(TUMBLE_WINDOW_SYSTEM_SOURCE src/platform/glut/window_system_glut.cpp)
  set(TUMBLE_WINDOW_SYSTEM_LIBS "")
else()
  message(FATAL_ERROR "TUMBLE_WINDOW_SYSTEM is ${TUMBLE_WINDOW_SYSTEM}; it must be x11, win32 or glut")
endif()
