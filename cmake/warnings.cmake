# The one set of warnings for everything we compile: the program, simwin, the tests, the soak, the
# benchmarks and the Windows helpers of the e2e suite and the Wine benchmark. Link it PRIVATE.
# Only C++ sources get it: windres takes no warning options.
if(NOT TARGET halvane_warnings)
  add_library(halvane_warnings INTERFACE)
  if(MSVC)
    target_compile_options(halvane_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:/W4;/WX>")
    # The bounded copies are cut and terminated by hand; the _s forms are not in the C++ standard.
    target_compile_definitions(halvane_warnings INTERFACE _CRT_SECURE_NO_WARNINGS)
  else()
    target_compile_options(halvane_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Werror>")
  endif()
endif()
