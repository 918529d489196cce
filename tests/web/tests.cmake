# The web build's tests: the real page in headless browsers, served from this build's
# page folder, and the same program with the clock the test pins and memory it can make
# run out; and the page's server.
add_executable(tumble_pinned_clock ${PROJECT_SOURCE_DIR}/src/app/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web/pinned_clock_web.cpp ${CMAKE_CURRENT_SOURCE_DIR}/web/refused_memory_web.cpp)
target_link_libraries(tumble_pinned_clock PRIVATE tumble_app)
tumble_strict(tumble_pinned_clock)
tumble_web_page(tumble_pinned_clock)
# Served beside the real page.
set_target_properties(tumble_pinned_clock PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

find_program(TUMBLE_NODE NAMES node nodejs)
# The page in each engine: Chromium, and Firefox ESR on its own Xvfb. 77: no browser,
# or the test's packages not installed (npm ci in tests/web).
foreach(engine chromium firefox)
  set(name web_page)
  if(NOT engine STREQUAL "chromium")
    set(name web_page_${engine})
  endif()
  add_test(NAME ${name} COMMAND ${TUMBLE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.mjs)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TUMBLE_WEB_BUILD=${CMAKE_BINARY_DIR};TUMBLE_BROWSER=${engine}"
    SKIP_RETURN_CODE 77
    TIMEOUT 300)
endforeach()

# The page's server, as a hostile client meets it.
add_test(NAME web_server COMMAND ${TUMBLE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/server_test.mjs)
set_tests_properties(web_server PROPERTIES
  ENVIRONMENT "TUMBLE_WEB_BUILD=${CMAKE_BINARY_DIR}"
  SKIP_RETURN_CODE 77
  TIMEOUT 120)
