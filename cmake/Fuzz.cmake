# libFuzzer targets. With FB_FUZZ on (Clang only; scripts/build asan turns it on), every fb_fuzz() is
# built with the rest of the tree and its short bounded run is a CTest test labelled "fuzz":
#   ctest -L fuzz    runs only them;   ctest -LE fuzz    runs everything else.
if(FB_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "FB_FUZZ needs Clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++-14")
endif()

# fb_fuzz(NAME SOURCES... [LIBS...] [DEFINITIONS...] [SEEDS dirs...] [DICT file] [MAX_LEN n]): a fuzz
# program NAME whose SOURCES hold LLVMFuzzerTestOneInput. Put the sources of the code under test in
# SOURCES too, not only in LIBS, so that libFuzzer's coverage instrumentation reaches them. The run
# starts from the SEEDS folders and keeps what it finds in corpus/NAME in the build tree.
function(fb_fuzz name)
  if(NOT FB_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "DICT;MAX_LEN" "SOURCES;LIBS;DEFINITIONS;SEEDS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS})
  fb_warnings(${name})

  set(found ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${found})
  set(args -max_total_time=15 -runs=5000000 -timeout=5 -max_len=${F_MAX_LEN} -print_final_stats=1)
  if(F_DICT)
    list(APPEND args -dict=${F_DICT})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${args} ${found} ${F_SEEDS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()
