# Fuzz targets. libFuzzer comes with clang, while the tree may be built with
# another compiler, so the targets live in a build of their own: the main
# build adds that build (the whole tree again, with clang, the sanitizers and
# coverage for the fuzzer) as one external project under <build>/fuzz, and one
# CTest test per target that runs it for a bounded time. Any sanitizer
# report, failed DEBUGCHK or crash fails the test. The fuzz build itself
# (ORVASTA_FUZZ_TARGET) only builds the targets, all behind `fuzzers`.
#
# orvasta_add_fuzz_target(NAME SECONDS <s> SOURCES <files...> LIBRARIES <libs...>
#                         [DEPENDS <targets...>] [SEEDS <dirs...>] [DICTIONARY <file>]
#                         [ENVIRONMENT <var=value...>])
# The test runs <build>/fuzz/bin/<NAME>er over a corpus folder of its own
# (where libFuzzer keeps what it finds), after the seed folders.

if(ORVASTA_FUZZ_TARGET)
  add_custom_target(fuzzers)
endif()

function(orvasta_add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "SECONDS;DICTIONARY" "SOURCES;LIBRARIES;DEPENDS;SEEDS;ENVIRONMENT")
  set(binary ${name}er)
  if(ORVASTA_FUZZ_TARGET)
    add_executable(${binary} ${FUZZ_SOURCES})
    target_link_libraries(${binary} PRIVATE ${FUZZ_LIBRARIES})
    target_link_options(${binary} PRIVATE -fsanitize=fuzzer)
    if(FUZZ_DEPENDS)
      add_dependencies(${binary} ${FUZZ_DEPENDS})
    endif()
    add_dependencies(fuzzers ${binary})
    return()
  endif()
  if(NOT ORVASTA_FUZZ_READY)
    add_test(NAME ${name} COMMAND sh -c "echo 'clang and its runtimes are needed for the fuzz targets'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  set(corpus ${CMAKE_BINARY_DIR}/fuzz/corpus/${name})
  set(arguments -max_total_time=${FUZZ_SECONDS} -timeout=30 -print_final_stats=1)
  if(FUZZ_DICTIONARY)
    list(APPEND arguments -dict=${FUZZ_DICTIONARY})
  endif()
  add_test(NAME ${name}
           COMMAND sh -c "mkdir -p '${corpus}' && exec '${CMAKE_BINARY_DIR}/fuzz/bin/${binary}' \"$@\""
                   ${name} ${arguments} ${corpus} ${FUZZ_SEEDS}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 600
    # The C++ runtime is loaded before the shared sanitizer runtime, which is
    # harmless here. Leaks are checked after each input that allocates more
    # than it frees; at exit a loaded driver still holds what it keeps for the
    # system's life, as on the board, so no check runs then.
    ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0:leak_check_at_exit=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${FUZZ_ENVIRONMENT}")
endfunction()

# The main build: find clang and its runtimes once, before the targets are
# added; the external project comes after them (orvasta_add_fuzz_build).
if(NOT ORVASTA_FUZZ_TARGET)
  find_program(ORVASTA_FUZZ_CXX NAMES clang++ clang++-14)
  find_program(ORVASTA_FUZZ_CC NAMES clang clang-14)
  # The shared libraries (the platform, the drivers) are linked with
  # --no-undefined: they take the sanitizer runtime as a shared library too,
  # found again at run time through the rpath.
  if(ORVASTA_FUZZ_CXX)
    execute_process(COMMAND ${ORVASTA_FUZZ_CXX} -print-file-name=libclang_rt.asan-x86_64.so
                    OUTPUT_VARIABLE fuzz_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${ORVASTA_FUZZ_CXX} -print-file-name=libclang_rt.fuzzer-x86_64.a
                    OUTPUT_VARIABLE fuzz_fuzzer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(ORVASTA_FUZZ_CC AND IS_ABSOLUTE "${fuzz_asan_runtime}" AND IS_ABSOLUTE "${fuzz_fuzzer_runtime}")
    set(ORVASTA_FUZZ_READY ON)
    get_filename_component(ORVASTA_FUZZ_RUNTIME_DIR ${fuzz_asan_runtime} DIRECTORY)
  else()
    set(ORVASTA_FUZZ_READY OFF)
    message(WARNING "clang with its sanitizer and libFuzzer runtimes (Debian: clang, libclang-rt-dev) not found: "
                    "the fuzz tests will report themselves skipped")
  endif()
endif()

function(orvasta_add_fuzz_build)
  if(ORVASTA_FUZZ_TARGET OR NOT ORVASTA_FUZZ_READY)
    return()
  endif()
  # The main build's warning options include some that only GCC knows.
  set(fuzz_compile_flags "-fsanitize=fuzzer-no-link -shared-libasan -Wno-unknown-warning-option")
  set(fuzz_link_flags "-shared-libasan -Wl,-rpath,${ORVASTA_FUZZ_RUNTIME_DIR}")
  cmake_host_system_information(RESULT fuzz_jobs QUERY NUMBER_OF_LOGICAL_CORES)
  include(ExternalProject)
  ExternalProject_Add(fuzz_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
    CMAKE_ARGS
      -DCMAKE_C_COMPILER=${ORVASTA_FUZZ_CC}
      -DCMAKE_CXX_COMPILER=${ORVASTA_FUZZ_CXX}
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DORVASTA_SANITIZE=ON
      -DORVASTA_FUZZ_TARGET=ON
      -DCMAKE_C_FLAGS=${fuzz_compile_flags}
      -DCMAKE_CXX_FLAGS=${fuzz_compile_flags}
      -DCMAKE_EXE_LINKER_FLAGS=${fuzz_link_flags}
      -DCMAKE_SHARED_LINKER_FLAGS=${fuzz_link_flags}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target fuzzers -j ${fuzz_jobs}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endfunction()
