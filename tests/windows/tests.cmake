# Tests of the Windows build, included from tests/CMakeLists.txt: the texture tests,
# which ctest runs through the cross-compiling emulator (Wine), and the real program.
add_subdirectory(texture)

# Prints the rectangles Windows keeps for the program's window; under Wine with no
# window manager the X server sees the client area only.
add_executable(window_rect windows/window_rect.cpp)
tumble_strict(window_rect)

add_test(NAME program COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/test_program.py)
set_tests_properties(program PROPERTIES ENVIRONMENT
  "TUMBLE_PROGRAM=$<TARGET_FILE:tumble>;TUMBLE_WINDOW_RECT=$<TARGET_FILE:window_rect>;TUMBLE_SAMPLES=${CMAKE_BINARY_DIR};TUMBLE_VERSION=${PROJECT_VERSION}")
# It restarts the prefix's wineserver for an X display of its own, so it runs alone.
set_tests_properties(program PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
