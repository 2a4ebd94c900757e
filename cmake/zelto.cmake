# Helpers that lay the build tree out as an engine folder:
#   build/engine/app/bridge              the engine host
#   build/engine/app/libzelto_<name>.so  one library per engine module
#   build/engine/app/libchecks.<g>.so    one library per check group
# so that ZELTO_HOME=build/engine is the development layout.

set(ZELTO_ENGINE_DIR "${CMAKE_BINARY_DIR}/engine")
set(ZELTO_ENGINE_APP "${ZELTO_ENGINE_DIR}/app")
set(ZELTO_INSTALL_ENGINE "lib/zelto/engine")
file(MAKE_DIRECTORY "${ZELTO_ENGINE_APP}")
# Modules include each other's public headers by their path below engine/
# ("crawl/crawler/crawler.h"). Only those headers are reachable that way:
# each is a one-line forwarding header in this folder, the one include
# folder every module gets from core. A module's own folder is on its own
# include path only, so including another module's private header fails to
# build; a public header that gathers private ones of its module reaches
# them by their path beside it ("../store/store.h"). Tests and benchmarks
# see the whole engine/ folder.
set(ZELTO_PUBLIC_INCLUDE "${CMAKE_BINARY_DIR}/include")
file(MAKE_DIRECTORY "${ZELTO_PUBLIC_INCLUDE}")
set_property(GLOBAL PROPERTY ZELTO_PUBLISHED "")

# Writes a forwarding header for each public header of the module in the
# current folder.
function(_zelto_publish)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/engine" "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(h IN LISTS ARGN)
    set(real "${CMAKE_CURRENT_SOURCE_DIR}/${h}")
    if(NOT EXISTS "${real}")
      message(FATAL_ERROR "The public header ${rel}/${h} does not exist; mend the PUBLIC_HEADERS list of ${rel}/CMakeLists.txt.")
    endif()
    set(out "${ZELTO_PUBLIC_INCLUDE}/${rel}/${h}")
    # A relative path keeps the forwarder the same in every checkout, so a
    # compiler cache serves one checkout's objects to another.
    get_filename_component(out_dir "${out}" DIRECTORY)
    file(RELATIVE_PATH target "${out_dir}" "${real}")
    file(CONFIGURE OUTPUT "${out}" CONTENT "// The public header ${rel}/${h}, forwarded by the build.\n#pragma once\n#include \"${target}\"\n")
    set_property(GLOBAL APPEND PROPERTY ZELTO_PUBLISHED "${out}")
  endforeach()
endfunction()

# Removes forwarding headers left by headers that are no longer public.
function(zelto_prune_public)
  get_property(published GLOBAL PROPERTY ZELTO_PUBLISHED)
  file(GLOB_RECURSE present "${ZELTO_PUBLIC_INCLUDE}/*")
  foreach(f IN LISTS present)
    if(NOT f IN_LIST published)
      file(REMOVE "${f}")
    endif()
  endforeach()
endfunction()

# A shared library placed in (and installed into) the engine folder's app/.
function(_zelto_engine_library target output_name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_HEADERS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  _zelto_publish(${ARG_PUBLIC_HEADERS})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${output_name}"
    LIBRARY_OUTPUT_DIRECTORY "${ZELTO_ENGINE_APP}"
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION "${ZELTO_INSTALL_ENGINE}/app")
  set_property(GLOBAL APPEND PROPERTY ZELTO_MODULE_TARGETS ${target})
endfunction()

# zelto_module(<name> SOURCES ... [LIBS ...] [PUBLIC_HEADERS ...])
# Builds the module in the current folder as the shared library lib<name>.so
# in the engine folder. PUBLIC_HEADERS (paths below the folder) are the
# module's whole surface: what other modules and the engine host include.
function(zelto_module name)
  _zelto_engine_library(${name} ${name} ${ARGN})
endfunction()

# zelto_check_group(<group> SOURCES ... [LIBS ...] [PUBLIC_HEADERS ...])
# Builds engine/audit/groups/<group>/ as libchecks.<group>.so, loaded by name by the audit driver.
function(zelto_check_group group)
  _zelto_engine_library(checks_${group} checks.${group} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ZELTO_CHECK_GROUP_TARGETS checks_${group})
endfunction()

# zelto_quiet_variant_moves(<target>)
# GCC 12 reports the members of a std::variant as maybe uninitialized where a
# sql::Value is moved out of a row (a false report the compiler's later
# versions no longer make); the targets that do so build without that warning.
function(zelto_quiet_variant_moves target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# zelto_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [COST s])
# One GoogleTest binary, each test case registered with CTest. COST, for a
# program whose tests take tens of seconds, is about how long they take:
# CTest starts the costliest tests first, so that on a fresh build (no
# timings kept yet) a long test does not start last and end the run alone.
function(zelto_test name)
  cmake_parse_arguments(ARG "OWN_HOME" "TIMEOUT;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  # OWN_HOME: its tests start a browser or a window, and each runs with a
  # home of its own (tests/kit/own_home_on.cc).
  if(ARG_OWN_HOME)
    list(APPEND ARG_SOURCES "${CMAKE_SOURCE_DIR}/tests/kit/own_home_on.cc")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zelto_test_main GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${ZELTO_ENGINE_APP}")
  target_compile_definitions(${name} PRIVATE
    ZELTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZELTO_ENGINE_DIR="${ZELTO_ENGINE_DIR}"
    ZELTO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST} LABELS "${ARG_LABELS}"
    ENVIRONMENT "ZELTO_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZELTO_ENGINE_DIR=${ZELTO_ENGINE_DIR}")
endfunction()

# zelto_benchmark(<name> SOURCES ... [LIBS ...])
function(zelto_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${ZELTO_ENGINE_APP}"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  target_compile_definitions(${name} PRIVATE ZELTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # bench/common/ holds what several benchmarks share.
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/bench")
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so each module or test folder is self-contained. A role folder (one whose
# own subfolders have CMakeLists.txt files) is always entered.
macro(zelto_add_subfolders)
  file(GLOB _zelto_children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  list(SORT _zelto_children)
  foreach(_child IN LISTS _zelto_children)
    get_filename_component(_dir "${_child}" DIRECTORY)
    file(GLOB _zelto_grandchildren "${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*/CMakeLists.txt")
    # ZELTO_ONLY (a list of folder names) builds part of the tree, e.g.
    # -DZELTO_ONLY="core;crawler;store".
    if(ZELTO_ONLY AND NOT _zelto_grandchildren AND NOT _dir IN_LIST ZELTO_ONLY)
      continue()
    endif()
    add_subdirectory("${_dir}")
  endforeach()
endmacro()
