# The web, under the emscripten toolchain: the toolchain's GLUT and its fixed-function
# GL emulation over WebGL, both JavaScript libraries with nothing for FindGLUT or
# FindOpenGL to find; the program is a page of the project's own.
set(TUMBLE_WINDOW_SYSTEM web CACHE STRING "What the window's platform-only facts come from: web here")
if(NOT TUMBLE_WINDOW_SYSTEM STREQUAL "web")
  message(FATAL_ERROR "TUMBLE_WINDOW_SYSTEM is ${TUMBLE_WINDOW_SYSTEM}; under emscripten it must be web")
endif()
set(TUMBLE_WINDOW_SYSTEM_SOURCE src/platform/web/window_system_web.cpp)
set(TUMBLE_WINDOW_SYSTEM_LIBS "")
set(TUMBLE_FRAME_LOOP_SOURCE src/platform/web/frame_loop_web.cpp)

# Memory that runs out while a picture is read ends in std::bad_alloc, caught where the
# texture is built (texture/read_failure.h): the toolchain's default leaves C++ exceptions
# uncaught, which would end the page. WebAssembly's own exceptions, in every object and
# in the run-time libraries alike, cost nothing until one is thrown, where emscripten's
# JavaScript ones send every call that may throw through JavaScript.
target_compile_options(tumble_runtime INTERFACE -fwasm-exceptions)
target_link_options(tumble_runtime INTERFACE -fwasm-exceptions)

add_library(tumble_opengl INTERFACE)
target_link_options(tumble_opengl INTERFACE -sLEGACY_GL_EMULATION=1)
add_library(tumble_glut INTERFACE)
target_link_libraries(tumble_glut INTERFACE tumble_opengl)
target_link_options(tumble_glut INTERFACE -lglut)

# Debian's toolchain runs its JavaScript tools with node, which finds the acorn parser
# only in Debian's own module folder.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# The build's own tools cannot run as WebAssembly here, so the sample pictures are written
# by a native build of their writer, configured and built inside this build; the page's
# icon too.
include(ExternalProject)
set(host_tools ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(tumble_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${host_tools}
  CMAKE_ARGS -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release -DTUMBLE_COLOR_PROFILES=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_tools} --target make_samples tumble_icons
  BUILD_BYPRODUCTS ${host_tools}/tools/make_samples ${host_tools}/icons/hicolor/32x32/apps/tumble.png
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
)
set(TUMBLE_MAKE_SAMPLES ${host_tools}/tools/make_samples)
set(TUMBLE_MAKE_SAMPLES_DEPENDS tumble_host_tools)

# tumble_web_page(target): links target as a page: the project's shell around the
# canvas, the sample pictures packed beside it in the working directory the program
# reads them from, pictures dropped on the page taken in, and a real exit so that Esc
# ends the loop and reports its status.
function(tumble_web_page target)
  set(shell ${PROJECT_SOURCE_DIR}/web/shell.html)
  set(samples ${CMAKE_BINARY_DIR}/1024.bmp ${CMAKE_BINARY_DIR}/1024a.bmp)
  set_target_properties(${target} PROPERTIES SUFFIX .html LINK_DEPENDS "${shell};${samples}")
  add_dependencies(${target} tumble_samples)
  # Called only from the page's script, so linked in whole rather than from a library.
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/web/picture_drop_web.cpp)
  target_link_options(${target} PRIVATE
    --shell-file ${shell}
    "SHELL:--preload-file ${CMAKE_BINARY_DIR}/1024.bmp@/1024.bmp"
    "SHELL:--preload-file ${CMAKE_BINARY_DIR}/1024a.bmp@/1024a.bmp"
    -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_RUNTIME_METHODS=FS
    # Its HTML minifier fails on this toolchain at -O1 and above.
    -sMINIFY_HTML=0
  )
endfunction()

# tumble_web_site(target): gathers the page target makes into site/ in the build, as a
# static host serves it: index.html, its script, WebAssembly and packed pictures beside
# it, found by relative paths, and the 32x32 icon the page names. Nothing else goes there.
function(tumble_web_site target)
  set(site ${CMAKE_BINARY_DIR}/site)
  set(from $<TARGET_FILE_DIR:${target}>/${target})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${site}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
    COMMAND ${CMAKE_COMMAND} -E copy ${from}.html ${site}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${from}.js ${from}.wasm ${from}.data ${site}
    COMMAND ${CMAKE_COMMAND} -E copy ${host_tools}/icons/hicolor/32x32/apps/tumble.png ${site}
    VERBATIM
  )
endfunction()
