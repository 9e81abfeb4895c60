# libFuzzer targets: every *_fuzz.cpp of the library folders becomes one program, built with
# clang. The library is then instrumented for coverage, so fuzzing wants its own build folder:
#   cmake -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DTESSALY_BUILD_FUZZERS=ON
# ctest runs each target briefly over the sample files (a smoke run); a longer run is
#   build/fuzz/<target> build/fuzz/<target>_corpus <seed folder>
option(TESSALY_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)
set(TESSALY_FUZZ_SECONDS 20 CACHE STRING "Length of each fuzz target's smoke run under ctest")

if(TESSALY_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSALY_BUILD_FUZZERS needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(tessaly_build_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-omit-frame-pointer)
  target_link_options(tessaly_build_flags INTERFACE -fsanitize=address,undefined)

  set(fuzz_sources "")
  foreach(dir IN LISTS TESSALY_LIBRARY_DIRS)
    file(GLOB_RECURSE dir_fuzz CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*_fuzz.cpp")
    list(APPEND fuzz_sources ${dir_fuzz})
  endforeach()
  foreach(source IN LISTS fuzz_sources)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE tessaly_static tessaly_build_flags)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(${name} PRIVATE TESSALY_TESTDATA_DIR="${TESSALY_TESTDATA_DIR}")
    if(TESSALY_BUILD_TESTS)
      enable_testing()
      file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/${name}_corpus")
      # New inputs go to the first folder; the seeds, when there are any, are only read.
      set(seeds "")
      if(name STREQUAL "pst_rtf_fuzz")
        # RTF values, not stores: a whole store is mostly bytes the target cannot use.
        set(generated "${PROJECT_BINARY_DIR}/rtf_seeds")
        add_test(NAME ${name}_seeds COMMAND bash "${PROJECT_SOURCE_DIR}/tools/fuzz_rtf_seeds.sh" "${generated}")
        set_tests_properties(${name}_seeds PROPERTIES FIXTURES_SETUP ${name}_seeded)
        list(APPEND seeds "${generated}")
      else()
        foreach(kind pst ost)
          if(EXISTS "${TESSALY_TESTDATA_DIR}/${kind}")
            list(APPEND seeds "${TESSALY_TESTDATA_DIR}/${kind}")
          endif()
        endforeach()
      endif()
      # The store readers are also seeded with what pstgen writes: OSTs of 4 KiB pages and
      # compressed blocks, which no sample holds.
      if(name MATCHES "^(pst_reader|store_export)_fuzz$" AND EXISTS "${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt")
        set(generated "${PROJECT_BINARY_DIR}/pstgen_seeds")
        add_test(NAME ${name}_seeds
                 COMMAND bash "${PROJECT_SOURCE_DIR}/tools/fuzz_seeds.sh" $<TARGET_FILE:pstgen> "${generated}")
        set_tests_properties(${name}_seeds PROPERTIES FIXTURES_SETUP ${name}_seeded)
        list(APPEND seeds "${generated}")
      endif()
      add_test(NAME ${name}_smoke
               COMMAND ${name} -max_total_time=${TESSALY_FUZZ_SECONDS} -timeout=10
                       "${PROJECT_BINARY_DIR}/${name}_corpus" ${seeds})
      if(TEST ${name}_seeds)
        set_tests_properties(${name}_smoke PROPERTIES FIXTURES_REQUIRED ${name}_seeded)
      endif()
    endif()
  endforeach()
endif()
