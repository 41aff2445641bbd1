# The programs built alike by the native build and by each 32-bit build: the
# command-line host `tavrin` and the example host of examples/host.c.
file(GLOB TAVRIN_HOST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/*.cpp)
file(GLOB TAVRIN_CLI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cli/*.cpp)

# tavrin (tavrin.exe on Windows): the host library and the command-line
# commands over the built-in engine.
function(tavrin_add_program)
  add_executable(tavrin_cli ${TAVRIN_CLI_SOURCES} ${TAVRIN_HOST_SOURCES} $<TARGET_OBJECTS:tavrin_core>)
  set_target_properties(tavrin_cli PROPERTIES OUTPUT_NAME tavrin)
  target_include_directories(tavrin_cli PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_compile_options(tavrin_cli PRIVATE ${TAVRIN_WARNINGS})
  if(WIN32)
    # Linked statically: tavrin.exe needs no DLL beyond the system's. Its
    # entry is wmain (-municode), which takes the arguments in UTF-16.
    target_link_options(tavrin_cli PRIVATE -static -static-libgcc -static-libstdc++ -municode)
  else()
    target_link_libraries(tavrin_cli PRIVATE ${CMAKE_DL_LIBS})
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
