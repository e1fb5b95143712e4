# Shared helpers for Quillo's targets.

# Warnings for our own code; third-party headers come in as SYSTEM includes.
function(quillo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wnon-virtual-dtor -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
  if(QUILLO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Adds every child folder that holds a CMakeLists.txt, in name order, so that
# a new area needs no edit of its parent.
function(quillo_add_child_directories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}"
       AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# quillo_add_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library whose headers are included as "<folder>/<Header>.h" from the
# repository root (e.g. "platform/foundation/Json.h").
function(quillo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  quillo_target_defaults(${name})
endfunction()

# quillo_add_test(NAME LABEL area SOURCES ... [DEPS ...])
# A GoogleTest program; each test case becomes a ctest test labelled with its area.
function(quillo_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quillo_test_support GTest::gmock)
  quillo_target_defaults(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60  # listing a program that loads large libraries can be slow on a busy machine
    PROPERTIES LABELS "${ARG_LABEL}"
    ENVIRONMENT "QUILLO_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILLO_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
