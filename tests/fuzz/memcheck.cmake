# Every harness replays its committed seeds under valgrind's Memcheck as
# Memcheck.<harness>: a replay catches only a crash,
# and a write past a buffer's end often crashes nothing (libxml2 growing a
# text node by a length kept for another node wrote past the node's end
# while every replay passed). Any invalid read or write, or a jump on a
# value never set, fails the test; leaks are not checked here (the
# sanitizer build's LeakSanitizer does that). Only the committed seeds are
# replayed, each of a few kilobytes, which keeps each test within a minute
# on a loaded machine; the made seeds of a few megabytes stay with the
# plain replays. A sanitizer build has its own checker, and valgrind cannot
# run a program built with AddressSanitizer.
if(NOT ZELTO_SANITIZE)
  find_program(ZELTO_VALGRIND valgrind)
  foreach(name ${ZELTO_FUZZ_HARNESSES})
    if(ZELTO_VALGRIND)
      add_test(NAME Memcheck.${name}
        COMMAND "${ZELTO_VALGRIND}" --tool=memcheck --error-exitcode=99 --leak-check=no
                --show-error-list=yes --num-callers=30
                $<TARGET_FILE:fuzz_replay_${name}> "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
    else()
      # Without valgrind the check fails with what to do, never passes
      # unseen.
      add_test(NAME Memcheck.${name}
        COMMAND sh -c "echo 'valgrind is not installed, so the seeds of ${name} cannot be checked for invalid reads and writes; run scripts/setup, which installs it.' >&2; exit 1")
    endif()
    set_tests_properties(Memcheck.${name} PROPERTIES TIMEOUT 300)
  endforeach()
endif()
