# 32-bit Windows with the MinGW-w64 cross compiler. The caller may pick the
# compilers with -DCMAKE_CXX_COMPILER and -DCMAKE_C_COMPILER; otherwise the
# posix-threads variant is preferred: tavrin.exe watches the hard time limit of
# a move from a std::thread, which GCC 12's win32-threads variant lacks. It is
# linked statically, so no thread DLL ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TAVRIN_MINGW_TRIPLE i686-w64-mingw32)
if(NOT CMAKE_CXX_COMPILER)
  find_program(CMAKE_CXX_COMPILER NAMES
    ${TAVRIN_MINGW_TRIPLE}-g++-posix ${TAVRIN_MINGW_TRIPLE}-g++
    REQUIRED)
endif()
if(NOT CMAKE_C_COMPILER)
  find_program(CMAKE_C_COMPILER NAMES ${TAVRIN_MINGW_TRIPLE}-gcc-posix ${TAVRIN_MINGW_TRIPLE}-gcc REQUIRED)
endif()
find_program(CMAKE_RC_COMPILER NAMES ${TAVRIN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVRIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

include(${CMAKE_CURRENT_LIST_DIR}/x86-32-baseline.cmake)
