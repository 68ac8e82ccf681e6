# Sanitizer builds of the tests, each in a build folder of its own (see the
# Makefile): TALVERO_SANITIZE=address gives AddressSanitizer, LeakSanitizer
# and UndefinedBehaviorSanitizer; TALVERO_SANITIZE=thread gives
# ThreadSanitizer. The flags reach every target, our libraries and the tests
# alike, so a fault is caught wherever the test drives the code.
set(TALVERO_SANITIZE "" CACHE STRING "Sanitizer build of the tests: empty, address or thread")
set_property(CACHE TALVERO_SANITIZE PROPERTY STRINGS "" address thread)

if(TALVERO_SANITIZE STREQUAL "address")
  # float-cast-overflow is not part of GCC's "undefined" group. Every finding
  # stops the process, so a finding fails the test instead of scrolling by.
  # The library assertions check operator[], front() and the like on
  # standard containers.
  set(talvero_sanitize_flags
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
elseif(TALVERO_SANITIZE STREQUAL "thread")
  set(talvero_sanitize_flags -fsanitize=thread)
elseif(NOT TALVERO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TALVERO_SANITIZE must be empty, address or thread, not '${TALVERO_SANITIZE}'")
endif()

if(talvero_sanitize_flags)
  # -O1 keeps the instrumented build and its tests quick; frame pointers give
  # whole stacks in the reports, and line tables (-g1) name their files and
  # lines at a fraction of full debug information's size (it comes after the
  # build type's -g, and the last level given wins). The instrumentation
  # makes GCC 12 see "maybe uninitialized" values inside the standard
  # library's <regex>; the normal build keeps that warning.
  add_compile_options(${talvero_sanitize_flags} -O1 -g1 -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  add_link_options(${talvero_sanitize_flags})
endif()
