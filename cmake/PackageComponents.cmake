# Read by CPack once per generator: which component each archive holds.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENTS_ALL win32)
else()
  set(CPACK_COMPONENTS_ALL linux)
endif()
