# The libraries and programs built alike by the native build and by each
# 32-bit build: the host library, the command-line commands, the
# command-line host `tavrin` and the example host of examples/host.c. Each
# source is compiled once per build; the programs, tests, benchmarks link the
# libraries.
include(${PROJECT_SOURCE_DIR}/cmake/Layers.cmake)
tavrin_make_layer_folders(${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/layers)

file(GLOB TAVRIN_HOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/*.cpp)
file(GLOB TAVRIN_CLI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cli/*.cpp)
# The program's own sources: its entry, and the floor of the C library,
# which must be in the program itself. From an archive the linker would take
# it only for a reference met before the archive, and the C++ runtime's
# reference comes after every library of the project.
set(TAVRIN_PROGRAM_SOURCES ${PROJECT_SOURCE_DIR}/cli/main.cpp ${PROJECT_SOURCE_DIR}/cli/glibc_floor.cpp)
list(REMOVE_ITEM TAVRIN_CLI_SOURCES ${TAVRIN_PROGRAM_SOURCES})

# The engine's objects as an archive for the programs and tests to link:
# tavrin_core compiles them once for the library and for these.
add_library(tavrin_engine STATIC $<TARGET_OBJECTS:tavrin_core>)
target_include_directories(tavrin_engine INTERFACE ${TAVRIN_LAYER_FACE})

# The host library: game rules, notation, PDN, engines and their calls.
add_library(tavrin_host STATIC ${TAVRIN_HOST_SOURCES})
target_include_directories(tavrin_host PUBLIC ${TAVRIN_LAYER_HOST})
target_compile_options(tavrin_host PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin_host PUBLIC tavrin_engine ${CMAKE_DL_LIBS})

# The commands of tavrin, for the program and the tests; web/web.cmake adds
# the server's library when it is built.
add_library(tavrin_commands STATIC ${TAVRIN_CLI_SOURCES})
target_include_directories(tavrin_commands PUBLIC ${TAVRIN_LAYER_CLI})
target_compile_options(tavrin_commands PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin_commands PUBLIC tavrin_host)

# tavrin (tavrin.exe on Windows): the command-line commands over the
# built-in engine.
function(tavrin_add_program)
  add_executable(tavrin_cli ${TAVRIN_PROGRAM_SOURCES})
  set_target_properties(tavrin_cli PROPERTIES OUTPUT_NAME tavrin)
  target_compile_options(tavrin_cli PRIVATE ${TAVRIN_WARNINGS})
  target_link_libraries(tavrin_cli PRIVATE tavrin_commands)
  if(WIN32)
    # Linked statically: tavrin.exe needs no DLL beyond the system's. Its
    # entry is wmain (-municode), which takes the arguments in UTF-16.
    target_link_options(tavrin_cli PRIVATE -static -static-libgcc -static-libstdc++ -municode)
  else()
    # The C++ runtime linked in, so that the program runs on any Linux of its
    # processor with the C library alone. Not under the sanitizers, whose
    # runtime must see every allocation the C++ library makes.
    if(NOT TAVRIN_SANITIZE)
      target_link_options(tavrin_cli PRIVATE -static-libgcc -static-libstdc++)
    endif()
  endif()
endfunction()

# examples/host.c built as an embedder builds it: plain C against the public
# header alone, loading the library at run time.
function(tavrin_add_example_host)
  add_executable(tavrin_example_host ${PROJECT_SOURCE_DIR}/examples/host.c)
  set_target_properties(tavrin_example_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_include_directories(tavrin_example_host PRIVATE ${PROJECT_SOURCE_DIR}/src/engine)
  target_compile_options(tavrin_example_host PRIVATE -Wall -Wextra -Werror -pedantic)
  if(WIN32)
    target_link_options(tavrin_example_host PRIVATE -static -static-libgcc)
  else()
    target_link_libraries(tavrin_example_host PRIVATE ${CMAKE_DL_LIBS})
  endif()
endfunction()
