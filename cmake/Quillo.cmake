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

# quillo_add_test(NAME LABEL area SOURCES ... [DEPS ...] [CASE_PER_PROCESS])
# A GoogleTest program, its tests labelled with its area. Each test suite is a
# ctest test `<Suite>.*` that runs the suite's cases in one process: most of a
# short case's time goes into starting the program (loading its libraries,
# starting Qt), and a suite's cases share its fixture class, not its objects.
# CASE_PER_PROCESS makes each case a ctest test `<Suite>.<Case>` of its own,
# in a process of its own: for programs whose cases start the app or keep
# process-wide state (a shared camera, the window, the signal handlers), for
# programs whose every case is long enough to want a time limit of its own,
# and for the ones the ThreadSanitizer preset picks cases of by name.
function(quillo_add_test name)
  cmake_parse_arguments(ARG "CASE_PER_PROCESS" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quillo_test_support GTest::gmock)
  quillo_target_defaults(${name})
  set(properties LABELS "${ARG_LABEL}" ENVIRONMENT "QUILLO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_CASE_PER_PROCESS)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60  # listing a program that loads large libraries can be slow on a busy machine
      PROPERTIES ${properties})
    return()
  endif()
  # Listed when ctest starts, as gtest_discover_tests(DISCOVERY_MODE PRE_TEST)
  # does, so that a build never runs the program.
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  file(GENERATE OUTPUT "${base}_suites_include.cmake" CONTENT
"set(program [==[$<TARGET_FILE:${name}>]==])
set(tests_file [==[${base}_suites.cmake]==])
if(NOT EXISTS \"\${program}\")
  add_test([==[${name}_NOT_BUILT]==] [==[${name}_NOT_BUILT]==])
  return()
endif()
if(NOT EXISTS \"\${tests_file}\" OR NOT \"\${tests_file}\" IS_NEWER_THAN \"\${program}\"
   OR NOT \"\${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
  include([==[${PROJECT_SOURCE_DIR}/cmake/QuilloSuiteTests.cmake]==])
  quillo_write_suite_tests(
    PROGRAM \"\${program}\"
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    TESTS_FILE \"\${tests_file}\"
    TIMEOUT 60
    PROPERTIES [==[${properties}]==])
endif()
include(\"\${tests_file}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_suites_include.cmake")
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
    # QML files' bindings does not build clean under them (its nested
    # lambdas shadow their parameters). quillo_apply_build_cost_settings()
    # gives them to these sources, in unity batches of their own.
    set(own_sources "")
    foreach(source IN LISTS ARG_SOURCES)
      if(source MATCHES "\\.(cpp|cxx|cc)$")
        get_filename_component(source "${source}" ABSOLUTE)
        list(APPEND own_sources "${source}")
      endif()
    endforeach()
    set_property(TARGET ${name} PROPERTY QUILLO_WARNED_SOURCES "${own_sources}")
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
# - the C++ qmlcachegen writes for the QML files shares batches too: each of
#   its files would otherwise parse QtQml's private headers alone. A QML
#   module's own sources have batches of their own, built under our warnings.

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

# Sources with options of their own are never put in unity batches, so a QML
# module's target has two kinds of batches: ours, compiled under our warnings
# (the batch's own file gets them), and the C++ Qt generates, under Qt's.
function(_quillo_warn_own_sources target)
  get_target_property(own ${target} QUILLO_WARNED_SOURCES)
  if(NOT own)
    return()
  endif()
  if(NOT QUILLO_UNITY_BUILD)
    set_source_files_properties(${own} TARGET_DIRECTORY ${target}
      PROPERTIES COMPILE_OPTIONS "${QUILLO_WARNING_FLAGS}")
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  set(own_count 0)
  set(generated_count 0)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    if(path IN_LIST own)
      math(EXPR batch "${own_count} / ${QUILLO_UNITY_BATCH_SIZE}")
      set(group "quillo_${batch}")
      math(EXPR own_count "${own_count} + 1")
    else()
      math(EXPR batch "${generated_count} / ${QUILLO_UNITY_BATCH_SIZE}")
      set(group "generated_${batch}")
      math(EXPR generated_count "${generated_count} + 1")
    endif()
    set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  if(own_count GREATER 0)
    math(EXPR last "(${own_count} - 1) / ${QUILLO_UNITY_BATCH_SIZE}")
    foreach(batch RANGE ${last})
      set_source_files_properties("${binary_dir}/CMakeFiles/${target}.dir/Unity/unity_quillo_${batch}_cxx.cxx"
        TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${QUILLO_WARNING_FLAGS}")
    endforeach()
  endif()
  set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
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
    _quillo_warn_own_sources(${target})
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
