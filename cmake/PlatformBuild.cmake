# A cross build: for one 32-bit platform, the engine library, the test host
# that loads it and calls its exports as the board program does, and the
# command-line program `tavrin` (with the example host on Windows).
set(TAVRIN_HOST_CHECKS
  ${PROJECT_SOURCE_DIR}/tests/platform/host_checks.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/stack_checked_call.cpp)

add_library(tavrin_library SHARED $<TARGET_OBJECTS:tavrin_core>)
tavrin_add_program()
include(${PROJECT_SOURCE_DIR}/web/web.cmake)

if(TAVRIN_PLATFORM STREQUAL "windows")
  # Tavrin.dll: stdcall exports under their plain names (--kill-at drops the
  # @N suffix), and the C and C++ runtimes linked in so that the DLL needs
  # nothing beside it but system DLLs.
  set_target_properties(tavrin_library PROPERTIES OUTPUT_NAME Tavrin PREFIX "")
  target_link_options(tavrin_library PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  set(TAVRIN_HOST tavrin_windows_host)
  add_executable(${TAVRIN_HOST} ${PROJECT_SOURCE_DIR}/tests/platform/windows_host.cpp ${TAVRIN_HOST_CHECKS})
  target_link_options(${TAVRIN_HOST} PRIVATE -static -static-libgcc -static-libstdc++)
  tavrin_add_example_host()
elseif(TAVRIN_PLATFORM STREQUAL "linux32")
  set_target_properties(tavrin_library PROPERTIES OUTPUT_NAME tavrin LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/libtavrin.map)
  target_link_options(tavrin_library PRIVATE -Wl,--no-undefined -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/libtavrin.map)
  set(TAVRIN_HOST tavrin_stdcall_host)
  add_executable(${TAVRIN_HOST} ${PROJECT_SOURCE_DIR}/tests/platform/linux32_host.cpp ${TAVRIN_HOST_CHECKS})
  target_link_libraries(${TAVRIN_HOST} PRIVATE ${CMAKE_DL_LIBS})
else()
  message(FATAL_ERROR "Unknown TAVRIN_PLATFORM '${TAVRIN_PLATFORM}' (windows or linux32)")
endif()

# The files of the Windows package: the DLL and the program stripped of their
# symbols, in package/; the build keeps its own with them.
if(TAVRIN_PLATFORM STREQUAL "windows")
  foreach(target tavrin_library tavrin_cli)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
      COMMAND ${CMAKE_STRIP} --strip-all -o ${CMAKE_BINARY_DIR}/package/$<TARGET_FILE_NAME:${target}>
              $<TARGET_FILE:${target}>
      VERBATIM)
  endforeach()
endif()

# The host sees the engine only through its public header and its exports.
target_include_directories(${TAVRIN_HOST} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests/platform)
target_compile_options(${TAVRIN_HOST} PRIVATE ${TAVRIN_WARNINGS})
