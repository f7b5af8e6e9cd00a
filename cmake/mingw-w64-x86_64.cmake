# Cross build for 64-bit Windows with the MinGW-w64 GCC (Debian package
# g++-mingw-w64-x86-64).
#
# The win32 threading variant is preferred: nothing here uses C++ threads, and
# it links no winpthread at all, so a statically linked binary imports only
# system DLLs. The posix variant also works as long as the final link is
# static (it then pulls winpthread in as a static archive).
#
# The floating-point flags are the project's own (HalvorinCompileOptions):
# x86-64 code uses SSE2 for float and double on both targets, never x87, so the
# same sources give the same bits as the Linux build.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_halvorin_mingw x86_64-w64-mingw32)

find_program(CMAKE_CXX_COMPILER
  NAMES ${_halvorin_mingw}-g++-win32 ${_halvorin_mingw}-g++-posix ${_halvorin_mingw}-g++
  REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_halvorin_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_halvorin_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
