# `tavrin serve`: the board in a browser. Built when cpp-httplib and
# nlohmann-json are installed (with CI=true their absence is an error); the
# page's files under web/assets are compiled into the program.
option(TAVRIN_WEB "Build the web server of tavrin serve" ON)
if(NOT TAVRIN_WEB)
  return()
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TAVRIN_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
endif()
find_package(nlohmann_json 3 QUIET)
find_package(Threads REQUIRED)
if(NOT TAVRIN_HTTPLIB_FOUND OR NOT nlohmann_json_FOUND)
  set(why "cpp-httplib and nlohmann-json not found (install libcpp-httplib-dev and nlohmann-json3-dev)")
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${why}: CI must build and test tavrin serve")
  endif()
  message(WARNING "${why}: tavrin serve is left out")
  return()
endif()

set(TAVRIN_WEB_ASSET_DIR ${PROJECT_SOURCE_DIR}/web/assets)
file(GLOB TAVRIN_WEB_ASSETS RELATIVE ${TAVRIN_WEB_ASSET_DIR} CONFIGURE_DEPENDS ${TAVRIN_WEB_ASSET_DIR}/*)
list(SORT TAVRIN_WEB_ASSETS)
list(TRANSFORM TAVRIN_WEB_ASSETS PREPEND ${TAVRIN_WEB_ASSET_DIR}/ OUTPUT_VARIABLE TAVRIN_WEB_ASSET_PATHS)
string(REPLACE ";" "," TAVRIN_WEB_ASSET_NAMES "${TAVRIN_WEB_ASSETS}")
set(TAVRIN_WEB_EMBEDDED ${CMAKE_BINARY_DIR}/web/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${TAVRIN_WEB_EMBEDDED}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${TAVRIN_WEB_EMBEDDED} -DASSET_DIR=${TAVRIN_WEB_ASSET_DIR}
          -DASSETS=${TAVRIN_WEB_ASSET_NAMES} -P ${PROJECT_SOURCE_DIR}/web/embed_assets.cmake
  DEPENDS ${TAVRIN_WEB_ASSET_PATHS} ${PROJECT_SOURCE_DIR}/web/embed_assets.cmake
  COMMENT "Embedding the page's files"
  VERBATIM)

file(GLOB TAVRIN_WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.cpp)
add_library(tavrin_web STATIC ${TAVRIN_WEB_SOURCES} ${TAVRIN_WEB_EMBEDDED})
target_include_directories(tavrin_web PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
target_compile_options(tavrin_web PRIVATE ${TAVRIN_WARNINGS})
target_link_libraries(tavrin_web PUBLIC PkgConfig::TAVRIN_HTTPLIB nlohmann_json::nlohmann_json Threads::Threads)

target_link_libraries(tavrin_cli PRIVATE tavrin_web)
target_compile_definitions(tavrin_cli PRIVATE TAVRIN_WEB)

if(TARGET tavrin_tests)
  file(GLOB TAVRIN_WEB_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/web/*.cpp)
  target_sources(tavrin_tests PRIVATE ${TAVRIN_WEB_TEST_SOURCES})
  target_link_libraries(tavrin_tests PRIVATE tavrin_web)
  target_compile_definitions(tavrin_tests PRIVATE TAVRIN_WEB)
endif()

# The page in a real headless browser: plays, undoes, flips, loads a PDN, sets
# up a position and saves a screenshot of the board to the build directory.
if(TAVRIN_TESTS)
  add_test(NAME browser COMMAND bash ${PROJECT_SOURCE_DIR}/tests/web/run_browser_test.sh
           $<TARGET_FILE:tavrin_cli> ${CMAKE_BINARY_DIR})
  set_tests_properties(browser PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
