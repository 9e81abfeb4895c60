# Warning and sanitizer flags shared by every target of the project.
add_library(tessaly_build_flags INTERFACE)
target_compile_options(tessaly_build_flags INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(TESSALY_WERROR)
  target_compile_options(tessaly_build_flags INTERFACE -Werror)
  # GCC 12's flow warnings misfire inside the standard library once it inlines at -O2 (a vector
  # compare seen as an over-long memcmp, a string append as an overlapping copy, a vector insert as
  # reaching past its source, an optional's moved vectors as uninitialised); they stay warnings
  # there so an optimised build with -Werror still builds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(tessaly_build_flags INTERFACE
                           $<$<NOT:$<CONFIG:Debug>>:-Wno-error=stringop-overread
                             -Wno-error=stringop-overflow -Wno-error=maybe-uninitialized
                             -Wno-error=restrict -Wno-error=array-bounds>)
  endif()
endif()
if(TESSALY_SANITIZE)
  target_compile_options(tessaly_build_flags INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tessaly_build_flags INTERFACE -fsanitize=address,undefined)
endif()
