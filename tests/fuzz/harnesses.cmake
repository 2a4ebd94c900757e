# libFuzzer harnesses, built only by scripts/test-fuzz (clang, ZELTO_FUZZ=ON),
# never by the ordinary build or `make test`. Each harness is one executable
# fuzz_<name> in <build>/fuzz/, with its seed corpus in tests/fuzz/corpus/<name>/.
set(ZELTO_FUZZ_DIR "${CMAKE_SOURCE_DIR}/tests/fuzz")
foreach(name robots sitemap extract normalize bodies report_tables report_csv report_xlsx
        report_cells)
  add_executable(fuzz_${name} "${ZELTO_FUZZ_DIR}/${name}_fuzz.cc")
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(fuzz_${name} PRIVATE "${CMAKE_SOURCE_DIR}/engine")
  set_target_properties(fuzz_${name} PROPERTIES BUILD_RPATH "${ZELTO_ENGINE_APP}"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
endforeach()
target_link_libraries(fuzz_robots PRIVATE zelto_robots)
target_link_libraries(fuzz_sitemap PRIVATE zelto_crawl)
target_link_libraries(fuzz_extract PRIVATE zelto_crawl)
target_link_libraries(fuzz_normalize PRIVATE zelto_crawl)
target_link_libraries(fuzz_bodies PRIVATE zelto_bodies)
foreach(name report_tables report_csv report_xlsx report_cells)
  target_link_libraries(fuzz_${name} PRIVATE zelto_dataimport)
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
