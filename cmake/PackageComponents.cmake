# Read by CPack once per generator: the tarball packs the Linux component, the
# zip the Windows one, each under its own name.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENTS_ALL win32)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_TAVRIN_WIN32_NAME})
  set(CPACK_ARCHIVE_WIN32_FILE_NAME ${CPACK_TAVRIN_WIN32_NAME})
else()
  set(CPACK_COMPONENTS_ALL linux)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_TAVRIN_LINUX_NAME})
  set(CPACK_ARCHIVE_LINUX_FILE_NAME ${CPACK_TAVRIN_LINUX_NAME})
endif()
