# The web build's test: the real page in headless Chromium, served from this build, and
# the same program with the clock the test pins.
add_executable(tumble_pinned_clock ${PROJECT_SOURCE_DIR}/src/app/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web/pinned_clock_web.cpp)
target_link_libraries(tumble_pinned_clock PRIVATE tumble_app)
tumble_strict(tumble_pinned_clock)
tumble_web_page(tumble_pinned_clock)
# Served beside the real page.
set_target_properties(tumble_pinned_clock PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

find_program(TUMBLE_NODE NAMES node nodejs)
add_test(NAME web_page COMMAND ${TUMBLE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.mjs)
# 77: no browser, or the test's packages not installed (npm ci in tests/web).
set_tests_properties(web_page PROPERTIES
  ENVIRONMENT "TUMBLE_WEB_BUILD=${CMAKE_BINARY_DIR}"
  SKIP_RETURN_CODE 77
  TIMEOUT 300)
