# 32-bit Windows with the MinGW-w64 cross compiler. The caller may pick the
# compiler with -DCMAKE_CXX_COMPILER; otherwise the win32-threads variant is
# preferred, since the engine starts no threads and so needs no pthread shim.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TAVRIN_MINGW_TRIPLE i686-w64-mingw32)
if(NOT CMAKE_CXX_COMPILER)
  find_program(CMAKE_CXX_COMPILER NAMES
    ${TAVRIN_MINGW_TRIPLE}-g++-win32 ${TAVRIN_MINGW_TRIPLE}-g++-posix ${TAVRIN_MINGW_TRIPLE}-g++
    REQUIRED)
endif()
find_program(CMAKE_RC_COMPILER NAMES ${TAVRIN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVRIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

include(${CMAKE_CURRENT_LIST_DIR}/x86-32-baseline.cmake)
