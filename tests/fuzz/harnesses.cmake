# libFuzzer harnesses, built only by scripts/test-fuzz (clang, ZELTO_FUZZ=ON),
# never by the ordinary build or `make test`. Each harness is one executable
# fuzz_<name> in <build>/fuzz/, with its seed corpus in tests/fuzz/corpus/<name>/.
set(ZELTO_FUZZ_DIR "${CMAKE_SOURCE_DIR}/tests/fuzz")
include("${ZELTO_FUZZ_DIR}/harness_list.cmake")
foreach(name ${ZELTO_FUZZ_HARNESSES})
  add_executable(fuzz_${name} "${ZELTO_FUZZ_DIR}/${name}_fuzz.cc")
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(fuzz_${name} PRIVATE ZELTO_LIBFUZZER=1)
  target_include_directories(fuzz_${name} PRIVATE "${CMAKE_SOURCE_DIR}/engine")
  target_link_libraries(fuzz_${name} PRIVATE ${ZELTO_FUZZ_LIBS_${name}})
  set_target_properties(fuzz_${name} PROPERTIES BUILD_RPATH "${ZELTO_ENGINE_APP}"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
endforeach()

# Clang 14 cannot emit coverage counters into coroutine frames under UBSan
# ("Cannot represent a difference across sections"). The browser client and
# the jobs built on its coroutines are not fuzzed here, so they are compiled
# without the fuzzer's coverage and keep the sanitizers.
foreach(coroutine_target zelto_browser zelto_render zelto_audit)
  if(TARGET ${coroutine_target})
    target_compile_options(${coroutine_target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endforeach()
# The renderer's coroutines fail the same way under UBSan itself, coverage
# or not: it keeps AddressSanitizer only, as the top CMakeLists.txt sets for
# every clang sanitizer build. (The IndexNow harness links the after-crawl
# module, which links it.)
