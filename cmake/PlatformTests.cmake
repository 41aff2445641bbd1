# Platform tests, by label: exports (the symbol tables and the header),
# stdcall (the 32-bit calling convention under qemu-i386), bench (the 32-bit
# Linux program's signature and analysis under qemu-i386), windows (the DLL,
# the example host and tavrin.exe under Wine) and install (the install tree and
# the packages).
# A test whose tools or inputs are missing exits 77 and shows as skipped with
# its reason; under CI=true it fails instead.
set(TAVRIN_PLATFORM_TEST ${PROJECT_SOURCE_DIR}/tests/platform/run_platform_test.sh)

# skipped: why the build left out the test's platform, empty when it was built.
function(tavrin_platform_test name label timeout skipped)
  add_test(NAME ${name} COMMAND bash ${TAVRIN_PLATFORM_TEST} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS ${label} SKIP_RETURN_CODE 77 TIMEOUT ${timeout})
  if(skipped)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TAVRIN_BUILD_SKIPPED=${skipped}")
  endif()
endfunction()

tavrin_platform_test(exports_linux exports 60 "" exports-so $<TARGET_FILE:tavrin_library>)
if(TARGET tavrin_web_client)
  tavrin_platform_test(serve_terminal unit 300 "" serve-terminal $<TARGET_FILE:tavrin_cli> $<TARGET_FILE:tavrin_web_client>)
endif()
tavrin_platform_test(header exports 60 "" header ${PROJECT_SOURCE_DIR}/src/engine/tavrin.h)
tavrin_platform_test(install install 120 "" install ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
if(TAVRIN_CROSS_BUILDS)
  set(TAVRIN_WIN32_PACKAGE_SKIPPED "${TAVRIN_WINDOWS_SKIPPED}")
else()
  set(TAVRIN_WIN32_PACKAGE_SKIPPED "TAVRIN_CROSS_BUILDS is OFF")
endif()
tavrin_platform_test(packages install 300 "${TAVRIN_WIN32_PACKAGE_SKIPPED}"
  packages ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})

if(TAVRIN_CROSS_BUILDS)
  tavrin_platform_test(exports_linux32 exports 60 "${TAVRIN_LINUX32_SKIPPED}"
    exports-so ${TAVRIN_LINUX32_DIR}/libtavrin.so)
  tavrin_platform_test(exports_windows exports 60 "${TAVRIN_WINDOWS_SKIPPED}"
    exports-dll ${TAVRIN_WINDOWS_DIR}/Tavrin.dll)
  tavrin_platform_test(stdcall_linux32 stdcall 600 "${TAVRIN_LINUX32_SKIPPED}"
    stdcall ${TAVRIN_LINUX32_DIR}/tavrin_stdcall_host ${TAVRIN_LINUX32_DIR}/libtavrin.so)
  tavrin_platform_test(program_linux32 bench 600 "${TAVRIN_LINUX32_SKIPPED}"
    program32 ${TAVRIN_LINUX32_DIR}/tavrin $<TARGET_FILE:tavrin_cli> ${TAVRIN_BENCH_SIGNATURE} ${PROJECT_VERSION}
    ${PROJECT_SOURCE_DIR}/tests/annotate/games.pdn)
  # The first Wine run creates its prefix, which takes minutes under emulation.
  # tavrin.exe's server is played on by the native web client, when built.
  set(TAVRIN_WEB_CLIENT "")
  if(TARGET tavrin_web_client)
    set(TAVRIN_WEB_CLIENT $<TARGET_FILE:tavrin_web_client>)
  endif()
  tavrin_platform_test(windows_wine windows 1500 "${TAVRIN_WINDOWS_SKIPPED}"
    wine ${TAVRIN_WINDOWS_DIR} $<TARGET_FILE:tavrin_cli> ${TAVRIN_QUICK_SIGNATURE} ${PROJECT_VERSION}
    ${PROJECT_SOURCE_DIR}/tests/annotate/games.pdn ${TAVRIN_WEB_CLIENT})
endif()
