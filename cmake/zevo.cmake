# zevo_library(NAME SOURCES ... [DEPS ...] [SYSTEM_DEPS ...])
# Makes a static library with the project root on its include path, so includes read
# "engine/core/math.hpp" everywhere.
function(zevo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A header-only module.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS} PRIVATE zevo_warnings)
endfunction()

# zevo_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest executable whose cases are registered one by one with ctest.
function(zevo_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()  # a test folder whose files are still being written
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zevo_test_support GTest::gtest GTest::gmock zevo_warnings)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # A list inside PROPERTIES would be read as more property names, so the labels become one word
  # ("core-threads"); ctest's label filters are regular expressions, so -L threads still finds it.
  string(REPLACE ";" "-" labels "${ARG_LABELS}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
