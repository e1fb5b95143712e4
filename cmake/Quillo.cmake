# Shared helpers for Quillo's targets.

# Warnings for our own code; third-party headers come in as SYSTEM includes.
set(QUILLO_WARNING_FLAGS -Wall -Wextra -Wpedantic
  -Wnon-virtual-dtor -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QUILLO_WARNING_FLAGS -Wshadow=local)
else()
  list(APPEND QUILLO_WARNING_FLAGS -Wshadow-uncaptured-local)
endif()
if(QUILLO_WERROR)
  list(APPEND QUILLO_WARNING_FLAGS -Werror)
endif()

function(quillo_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUILLO_WARNING_FLAGS})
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
    ENVIRONMENT "QUILLO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# quillo_add_qml_module(NAME URI uri [QML_FILES ...] [SOURCES ...] [RESOURCES ...]
#                       [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A QML module in a static library: `NAME` holds its C++ (types registered with
# QML_ELEMENT), `NAMEplugin` its static plugin. A program links `NAME_module`,
# which brings both and imports the plugin by itself, so `import <uri>` then
# works in any engine of that program. The QML files live in the resources
# under qrc:/qt/qml/<uri as path>/.
#   quillo_add_qml_module(quillo_design URI Quillo.Design
#     QML_FILES PrimaryButton.qml SOURCES Palette.h Palette.cpp
#     PUBLIC_DEPS quillo_concurrency)
function(quillo_add_qml_module name)
  cmake_parse_arguments(ARG "" "URI" "QML_FILES;SOURCES;RESOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_URI)
    message(FATAL_ERROR "quillo_add_qml_module(${name}) needs a URI")
  endif()
  string(REPLACE "." "/" module_path "${ARG_URI}")
  qt_add_library(${name} STATIC)
  qt_add_qml_module(${name}
    URI ${ARG_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/qml/${module_path}"
    PLUGIN_TARGET ${name}plugin
    QML_FILES ${ARG_QML_FILES}
    SOURCES ${ARG_SOURCES}
    RESOURCES ${ARG_RESOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC Qt6::Qml ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # Our warnings on our sources only: the code Qt generates from the QML
  # files does not build clean under them.
  set_source_files_properties(${ARG_SOURCES} TARGET_DIRECTORY ${name}
    PROPERTIES COMPILE_OPTIONS "${QUILLO_WARNING_FLAGS}")
  add_library(${name}_module INTERFACE)
  target_link_libraries(${name}_module INTERFACE ${name} ${name}plugin)
endfunction()
