# Tests of the Windows build, included from tests/CMakeLists.txt: the texture tests,
# which ctest runs through the cross-compiling emulator (Wine), and the real program.
add_subdirectory(texture)

# Prints the rectangles Windows keeps for the program's window; under Wine with no
# window manager the X server sees the client area only.
add_executable(window_rect windows/window_rect.cpp)
target_link_libraries(window_rect PRIVATE gdi32)
tumble_strict(window_rect)

add_test(NAME program COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/test_program.py)
set_tests_properties(program PROPERTIES ENVIRONMENT
  "TUMBLE_PROGRAM=$<TARGET_FILE:tumble>;TUMBLE_WINDOW_RECT=$<TARGET_FILE:window_rect>;TUMBLE_SAMPLES=${CMAKE_BINARY_DIR};TUMBLE_VERSION=${PROJECT_VERSION};LC_ALL=C.UTF-8")
# It restarts the prefix's wineserver for an X display of its own, so it runs alone.
set_tests_properties(program PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)

# Pictures named in any script, and the arguments read wide; ctest hands it one argument
# that no ANSI code page holds whole.
add_executable(wide_names_test windows/wide_names_test.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/win32/utf8_arguments_win32.cpp)
target_link_libraries(wide_names_test PRIVATE tumble_texture_test_support GTest::gtest GTest::gtest_main shell32)
tumble_strict(wide_names_test)
# Wine keeps Windows names as the Unix locale spells them: only a UTF-8 one holds them all.
add_test(NAME wide_names_test COMMAND wide_names_test "фото 写真🌍.bmp")
set_tests_properties(wide_names_test PROPERTIES LABELS quick ENVIRONMENT LC_ALL=C.UTF-8)

# The application manifest, read back from the built .exe's resources.
add_test(NAME manifest COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/test_manifest.py)
set_tests_properties(manifest PROPERTIES LABELS quick ENVIRONMENT "TUMBLE_PROGRAM=$<TARGET_FILE:tumble>")
