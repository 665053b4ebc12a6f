# Strict IEEE float everywhere: the simulation and the generators must give the same bits on every machine.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fno-finite-math-only)
endif()

set(FB_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(FB_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow-uncaptured-local -Wnon-virtual-dtor
      -Wno-missing-field-initializers)
endif()
# GCC 12's -O3 inlining reports overlapping, oversized or out-of-bounds copies inside libstdc++'s own
# string and vector code (std::string concatenation, comparing vectors, growing one with resize) that
# cannot happen; these warnings are off in Release only, and the -O2 trees keep them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
  foreach(flag -Wno-restrict -Wno-stringop-overread -Wno-array-bounds)
    list(APPEND FB_WARNING_FLAGS $<$<CONFIG:Release>:${flag}>)
  endforeach()
endif()
if(FB_WERROR)
  list(APPEND FB_WARNING_FLAGS -Werror)
endif()

if(FB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Applies the project's warnings to one of its own targets (third-party headers come in as system includes).
function(fb_warnings target)
  target_compile_options(${target} PRIVATE ${FB_WARNING_FLAGS})
endfunction()

# fb_test(NAME SOURCES... LIBS ...): one GoogleTest executable registered with CTest.
function(fb_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  fb_warnings(${name})
  # In the sanitizer tree the test programs' own code (fixtures and checks) is not optimised, which
  # makes that tree cheaper to build; the sanitizers find the same faults at -O0, the code under test
  # keeps the tree's -O1 (so the fuzz runs keep their speed), and the GCC tree builds the tests optimised.
  set(env_change "")
  if(FB_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
    # Clang 14's leak checker takes some blocks of dynamic thread-local storage (of libraries loaded
    # at run time, such as a GL driver) for blocks of an old glibc layout and reads a size from them:
    # whether it crashes at exit depends on where a block lands, so a change anywhere can set it off.
    # It is told not to follow those blocks; the caller's ASAN_OPTIONS are kept.
    set(env_change ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "FB_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                       ${env_change})
endfunction()
