# Cross-builds Tavrion for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix:
# the posix thread model, which std::thread and GoogleTest need). The programs are linked
# statically, so they need no DLL beyond those of Windows itself, and the tests run under wine.
#
#   cmake --preset windows      (CMakePresets.json names this file)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVRION_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVRION_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRION_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVRION_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw-w64 tree only, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVRION_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread are linked in: a program imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs, and GoogleTest's listing of their tests, run through wine.
find_program(TAVRION_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TAVRION_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRION_WINE})
endif()
