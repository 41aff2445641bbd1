# Platform tests, one label each: exports (the symbol tables), stdcall (the
# 32-bit calling convention under qemu-i386) and windows (the DLL under Wine).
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

if(TAVRIN_CROSS_BUILDS)
  tavrin_platform_test(exports_linux32 exports 60 "${TAVRIN_LINUX32_SKIPPED}"
    exports-so ${TAVRIN_LINUX32_DIR}/libtavrin.so)
  tavrin_platform_test(exports_windows exports 60 "${TAVRIN_WINDOWS_SKIPPED}"
    exports-dll ${TAVRIN_WINDOWS_DIR}/Tavrin.dll)
  tavrin_platform_test(stdcall_linux32 stdcall 600 "${TAVRIN_LINUX32_SKIPPED}"
    stdcall ${TAVRIN_LINUX32_DIR}/tavrin_stdcall_host ${TAVRIN_LINUX32_DIR}/libtavrin.so)
  # The first Wine run creates its prefix, which takes minutes under emulation.
  tavrin_platform_test(windows_wine windows 1500 "${TAVRIN_WINDOWS_SKIPPED}"
    wine ${TAVRIN_WINDOWS_DIR}/tavrin_windows_host.exe ${TAVRIN_WINDOWS_DIR}/Tavrin.dll)
endif()
