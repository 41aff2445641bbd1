# The 32-bit builds, each a separate CMake build of this source tree under the
# build directory (windows/ and linux32/), configured with its own toolchain
# file. Each is built only when its compiler works; otherwise the reason is
# printed and kept for the platform tests, which then report it.
include(ExternalProject)
include(CheckCXXSourceCompiles)

set(TAVRIN_CROSS_JOBS 2 CACHE STRING "Parallel jobs of each 32-bit build")

# The Linux multilib compiler: g++ -m32 with a 32-bit C++ library.
if(NOT TAVRIN_M32_WORKS)
  unset(TAVRIN_M32_WORKS CACHE)
endif()
set(CMAKE_REQUIRED_FLAGS -m32)
set(CMAKE_REQUIRED_LINK_OPTIONS -m32)
set(CMAKE_REQUIRED_LIBRARIES ${CMAKE_DL_LIBS})
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#include <dlfcn.h>
#include <string>
int main() { std::string s = "x"; return dlopen(s.c_str(), RTLD_NOW) != nullptr; }
]] TAVRIN_M32_WORKS)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_LIBRARIES)
unset(CMAKE_REQUIRED_QUIET)

# The posix-threads variant: see toolchain-mingw-i686.cmake. Older build
# directories may still hold the win32-threads one in their cache.
if(TAVRIN_MINGW_CXX MATCHES "-win32$")
  unset(TAVRIN_MINGW_CXX CACHE)
endif()
find_program(TAVRIN_MINGW_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++)
find_program(TAVRIN_MINGW_CC NAMES i686-w64-mingw32-gcc-posix i686-w64-mingw32-gcc)

# The web server's headers come from the native build's folder of them
# (web/web.cmake), which holds boost/ and nlohmann/ and nothing else.
set(TAVRIN_CROSS_COMMON_ARGS
  -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  -DTAVRIN_TESTS=OFF
  -DTAVRIN_BENCH=OFF
  -DTAVRIN_CROSS_BUILDS=OFF
  -DTAVRIN_SANITIZE=OFF
  -DTAVRIN_WEB=${TAVRIN_WEB}
  -DTAVRIN_WEB_INCLUDE_DIR=${TAVRIN_WEB_HEADERS})

set(TAVRIN_LINUX32_DIR ${CMAKE_BINARY_DIR}/linux32)
set(TAVRIN_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(TAVRIN_LINUX32_SKIPPED "")
set(TAVRIN_WINDOWS_SKIPPED "")

# One at a time, after the native library, so that the build never runs more
# jobs than it was given.
set(TAVRIN_CROSS_AFTER tavrin_library)

if(TAVRIN_M32_WORKS)
  ExternalProject_Add(tavrin_linux32
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${TAVRIN_LINUX32_DIR}
    CMAKE_ARGS ${TAVRIN_CROSS_COMMON_ARGS}
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-linux-i686.cmake
      -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
      -DTAVRIN_PLATFORM=linux32
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel ${TAVRIN_CROSS_JOBS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS ${TAVRIN_CROSS_AFTER})
  set(TAVRIN_CROSS_AFTER tavrin_linux32)
  message(STATUS "32-bit Linux build: ${TAVRIN_LINUX32_DIR}")
else()
  set(TAVRIN_LINUX32_SKIPPED "${CMAKE_CXX_COMPILER} -m32 cannot build a program (install gcc-multilib and g++-multilib)")
  message(WARNING "Skipping the 32-bit Linux build: ${TAVRIN_LINUX32_SKIPPED}")
endif()

if(TAVRIN_MINGW_CXX AND TAVRIN_MINGW_CC)
  ExternalProject_Add(tavrin_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${TAVRIN_WINDOWS_DIR}
    CMAKE_ARGS ${TAVRIN_CROSS_COMMON_ARGS}
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-i686.cmake
      -DCMAKE_CXX_COMPILER=${TAVRIN_MINGW_CXX}
      -DCMAKE_C_COMPILER=${TAVRIN_MINGW_CC}
      -DTAVRIN_PLATFORM=windows
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel ${TAVRIN_CROSS_JOBS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS ${TAVRIN_CROSS_AFTER})
  message(STATUS "32-bit Windows build (${TAVRIN_MINGW_CXX}): ${TAVRIN_WINDOWS_DIR}")
else()
  set(TAVRIN_WINDOWS_SKIPPED "no i686-w64-mingw32-g++ and -gcc found (install g++-mingw-w64-i686)")
  message(WARNING "Skipping the 32-bit Windows build: ${TAVRIN_WINDOWS_SKIPPED}")
endif()
