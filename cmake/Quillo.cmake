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
  if(QUILLO_QML_AOT)
    # Our warnings on our sources only: the C++ qmlcachegen makes of the
    # QML files' bindings does not build clean under them.
    set_source_files_properties(${ARG_SOURCES} TARGET_DIRECTORY ${name}
      PROPERTIES COMPILE_OPTIONS "${QUILLO_WARNING_FLAGS}")
  else()
    # Byte code alone builds clean; warnings for the whole target keep its
    # sources in the same unity batches (sources with options of their own
    # are compiled one by one).
    quillo_target_defaults(${name})
  endif()
  add_library(${name}_module INTERFACE)
  target_link_libraries(${name}_module INTERFACE ${name} ${name}plugin)
endfunction()

# --- Build cost -------------------------------------------------------------
#
# Most of a debug build's compiler time goes into parsing the same standard,
# Qt and GoogleTest headers again for every source, instantiating the same
# templates for each (GoogleTest's printers and matchers, std::variant,
# nlohmann::json) and emitting their code again, and into compiling the C++
# qmlcachegen writes for the QML files. quillo_apply_build_cost_settings()
# cuts that down for every target of the tree at once, after all folders are
# read, so that no CMakeLists.txt repeats it:
# - each target compiles its sources in unity batches (QUILLO_UNITY_BUILD):
#   a batch of a dozen test files costs what three of them cost one by one.
#   Sources of one target therefore share one translation unit: helpers in an
#   anonymous namespace need names of their own within the target, or one
#   shared home in a header;
# - the C++ qmlcachegen writes for the QML files shares those batches too:
#   each of its files would otherwise parse QtQml's private headers alone.

option(QUILLO_UNITY_BUILD "Compile each target's sources in unity batches" ON)
set(QUILLO_UNITY_BATCH_SIZE 12 CACHE STRING "Sources per unity batch")

# qmlcachegen compiles the QML files' bindings and functions to C++ in every
# build. Byte code alone (QUILLO_QML_AOT=OFF) is cheaper to build but runs
# through the engine's interpreter, which converts differently: a real bound
# to an int property rounds there and truncates in the compiled code (a 9.5
# font.pixelSize gives 10 instead of 9), so tests would no longer see what
# ships.
option(QUILLO_QML_AOT "Compile the QML files' bindings and functions to C++" ON)

function(_quillo_directory_targets dir out_var)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    _quillo_directory_targets("${child}" sub)
    list(APPEND targets ${sub})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

function(quillo_apply_build_cost_settings)
  _quillo_directory_targets("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    if(uri AND NOT QUILLO_QML_AOT)
      set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
    if(QUILLO_UNITY_BUILD)
      set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUILLO_UNITY_BATCH_SIZE})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC warns of a class whose member's type lives in an anonymous
        # namespace (coroutine frames included) unless it is defined in the
        # file compiled, for a header would give it one definition per
        # translation unit. A source in a unity batch is compiled once,
        # included by the batch; builds with QUILLO_UNITY_BUILD=OFF still
        # check real headers.
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
      endif()
    endif()
  endforeach()
endfunction()
