# Helpers that keep each folder's CMakeLists short and alike.

set(TW_WARNINGS -Wall -Wextra -Wpedantic)
if(TARNWICK_WERROR)
  list(APPEND TW_WARNINGS -Werror)
endif()

# tw_library(name SOURCES a.cpp b.cpp DEPS other_lib ... PRIVATE_DEPS ...)
function(tw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TW_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# tw_test(name SOURCES a_test.cpp ... DEPS lib ...): one GoogleTest program per folder.
function(tw_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TW_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tw_test_support GTest::gmock GTest::gtest)
  target_compile_definitions(${name} PRIVATE
    TW_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TW_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# tw_bench(name SOURCES a_bench.cpp DEPS lib ...)
function(tw_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TW_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
