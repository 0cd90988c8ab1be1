# Halvane.exe with clang for MinGW-w64: clang compiles, the MinGW-w64 gcc installation provides the
# headers, libraries and the bfd linker (lld is not needed).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# clang finds no libgcc in a gcc folder named like "12-posix": ask that gcc where it keeps it.
execute_process(COMMAND x86_64-w64-mingw32-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE HALVANE_MINGW_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found)
if(NOT found EQUAL 0 OR NOT EXISTS "${HALVANE_MINGW_LIBGCC}")
  message(FATAL_ERROR "clang for MinGW-w64 links with the libraries of the MinGW-w64 gcc, and "
                      "x86_64-w64-mingw32-g++-posix was not found (Debian: g++-mingw-w64-x86-64-posix)")
endif()
get_filename_component(HALVANE_MINGW_GCC_LIBS "${HALVANE_MINGW_LIBGCC}" DIRECTORY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=bfd -L${HALVANE_MINGW_GCC_LIBS}")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
