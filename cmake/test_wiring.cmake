# Each test folder builds what its tests load at run time. The engine host
# loads its modules and check groups by name, and tests run the engine host,
# the command line, the tools and the window as programs: none of that is a
# link dependency, so a build of one test folder
# (`cmake --build build --target tests/<folder>/all`) left them unbuilt or
# stale. zelto_program stands for every target the engine, desktop and
# tools folders build; every test program depends on it, and so does each
# folder that adds a test running a command (tests/CMakeLists.txt). The
# engine folder's modules.txt names the modules the build makes, for the
# page tests to say which one is missing.

# The build-system targets of `dir` and of the folders below it.
function(_zelto_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _zelto_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets a plain build makes below the top-level folders `dirs` (those
# that were configured).
function(_zelto_built_below out)
  get_property(configured DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
  set(built)
  foreach(name IN LISTS ARGN)
    if(NOT "${CMAKE_SOURCE_DIR}/${name}" IN_LIST configured)
      continue()
    endif()
    _zelto_targets_below("${CMAKE_SOURCE_DIR}/${name}" targets)
    foreach(t IN LISTS targets)
      get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
      if(NOT excluded)
        list(APPEND built ${t})
      endif()
    endforeach()
  endforeach()
  set(${out} ${built} PARENT_SCOPE)
endfunction()

function(zelto_wire_tests)
  _zelto_built_below(program engine desktop tools)
  add_custom_target(zelto_program)
  add_dependencies(zelto_program ${program})
  get_property(runners GLOBAL PROPERTY ZELTO_TEST_RUNNERS)
  _zelto_targets_below("${CMAKE_SOURCE_DIR}/tests" tests)
  foreach(t IN LISTS tests)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" OR t IN_LIST runners)
      add_dependencies(${t} zelto_program)
    endif()
  endforeach()
  get_property(modules GLOBAL PROPERTY ZELTO_MODULE_TARGETS)
  set(names)
  foreach(m IN LISTS modules)
    list(APPEND names "$<TARGET_FILE_NAME:${m}>")
  endforeach()
  list(JOIN names "\n" content)
  file(GENERATE OUTPUT "${ZELTO_ENGINE_DIR}/modules.txt" CONTENT "${content}\n")
endfunction()
