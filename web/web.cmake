# `tavrin serve`: the board in a browser, in every build of the program. Its
# two libraries are headers alone, Boost (Beast and Asio, 1.74 or later) and
# nlohmann-json, read from a folder that holds those two and nothing else:
# the native build makes it from the installed headers, a cross build gets
# the native build's (the rest of this machine's /usr/include is not for its
# compiler). Without them the program is built without its server; with
# CI=true that is an error. The page's files under web/assets are compiled in.
option(TAVRIN_WEB "Build the web server of tavrin serve" ON)
set(TAVRIN_WEB_INCLUDE_DIR "" CACHE PATH "Internal: the folder of boost/ and nlohmann/ for a cross build")
if(NOT TAVRIN_WEB)
  return()
endif()

# The folder of the two libraries, made of links to the installed headers.
function(tavrin_make_web_include_dir folder result)
  find_path(TAVRIN_BOOST_HEADERS boost/beast/websocket.hpp)
  find_path(TAVRIN_JSON_HEADERS nlohmann/json.hpp)
  set(version 0)
  if(TAVRIN_BOOST_HEADERS)
    file(STRINGS ${TAVRIN_BOOST_HEADERS}/boost/version.hpp line REGEX "^#define BOOST_VERSION [0-9]+")
    string(REGEX MATCH "[0-9]+" version "${line}")
  endif()
  if(version LESS 107400 OR NOT TAVRIN_JSON_HEADERS)
    set(${result} "" PARENT_SCOPE)
    return()
  endif()
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${TAVRIN_BOOST_HEADERS}/boost ${folder}/boost SYMBOLIC)
  file(CREATE_LINK ${TAVRIN_JSON_HEADERS}/nlohmann ${folder}/nlohmann SYMBOLIC)
  set(${result} ${folder} PARENT_SCOPE)
endfunction()

if(TAVRIN_PLATFORM)
  set(TAVRIN_WEB_HEADERS ${TAVRIN_WEB_INCLUDE_DIR})
  if(NOT EXISTS "${TAVRIN_WEB_HEADERS}/boost/beast/websocket.hpp")
    set(TAVRIN_WEB_HEADERS "")
  endif()
else()
  tavrin_make_web_include_dir(${CMAKE_BINARY_DIR}/web-include TAVRIN_WEB_HEADERS)
endif()
find_package(Threads REQUIRED)
if(NOT TAVRIN_WEB_HEADERS)
  set(why "Boost 1.74 or later and nlohmann-json not found (install libboost-dev and nlohmann-json3-dev)")
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${why}: CI must build and test tavrin serve")
  endif()
  message(WARNING "${why}: tavrin serve is left out")
  return()
endif()

include(${PROJECT_SOURCE_DIR}/web/embedded_assets_rule.cmake)
tavrin_embed_web_assets(${PROJECT_SOURCE_DIR} TAVRIN_WEB_EMBEDDED)

file(GLOB TAVRIN_WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.cpp)
add_library(tavrin_web STATIC ${TAVRIN_WEB_SOURCES} ${TAVRIN_WEB_EMBEDDED})
# The web layer sees the host library and the engine's face (cmake/Layers.cmake).
target_include_directories(tavrin_web PUBLIC ${TAVRIN_LAYER_WEB})
target_include_directories(tavrin_web SYSTEM PUBLIC ${TAVRIN_WEB_HEADERS})
target_compile_options(tavrin_web PRIVATE ${TAVRIN_WARNINGS})
# GCC 12 at -O3 for 32-bit x86 sees a negative index into a table in Beast's
# zlib code (WebSocket compression, which the server does not use) once it is
# inlined, and warns there despite the system header.
set_source_files_properties(${PROJECT_SOURCE_DIR}/web/server.cpp PROPERTIES COMPILE_OPTIONS -Wno-array-bounds)
# Asio as the one library of the headers it is: no Boost.System or
# Boost.DateTime to link.
target_compile_definitions(tavrin_web PUBLIC BOOST_ASIO_NO_DEPRECATED BOOST_ASIO_DISABLE_BOOST_DATE_TIME)
target_link_libraries(tavrin_web PUBLIC tavrin_host Threads::Threads)
if(WIN32)
  # Windows 7 and later: the sockets of Winsock 2 and its extensions.
  target_compile_definitions(tavrin_web PUBLIC _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN)
  target_link_libraries(tavrin_web PUBLIC ws2_32 mswsock)
endif()

target_link_libraries(tavrin_commands PUBLIC tavrin_web)
target_compile_definitions(tavrin_commands PRIVATE TAVRIN_WEB)

# The test client of the server, a browser tab's part: for the unit tests and
# for tavrin_web_client, which plays a game on a running server (tavrin.exe
# under Wine).
if(TAVRIN_TESTS AND NOT TAVRIN_PLATFORM)
  add_library(tavrin_web_test_client STATIC ${PROJECT_SOURCE_DIR}/tests/web/test_client.cpp)
  target_include_directories(tavrin_web_test_client PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(tavrin_web_test_client PRIVATE ${TAVRIN_WARNINGS})
  target_link_libraries(tavrin_web_test_client PUBLIC tavrin_web)
  add_executable(tavrin_web_client ${PROJECT_SOURCE_DIR}/tests/web/play_client.cpp)
  target_compile_options(tavrin_web_client PRIVATE ${TAVRIN_WARNINGS})
  target_link_libraries(tavrin_web_client PRIVATE tavrin_web_test_client)
  # The load test: games and slow clients against a server in a child
  # process. CI runs it for a few seconds; `tavrin_web_load --seconds 120`
  # is the long run whose figures the README gives.
  add_executable(tavrin_web_load ${PROJECT_SOURCE_DIR}/tests/web/load_test.cpp)
  target_compile_options(tavrin_web_load PRIVATE ${TAVRIN_WARNINGS})
  target_link_libraries(tavrin_web_load PRIVATE tavrin_web_test_client)
  add_test(NAME web_load COMMAND tavrin_web_load --seconds 6)
  set_tests_properties(web_load PROPERTIES LABELS web TIMEOUT 120)
endif()

if(TARGET tavrin_tests)
  file(GLOB TAVRIN_WEB_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/web/test_*.cpp)
  list(FILTER TAVRIN_WEB_TEST_SOURCES EXCLUDE REGEX ".*/test_client\\.cpp$")
  target_sources(tavrin_tests PRIVATE ${TAVRIN_WEB_TEST_SOURCES})
  target_link_libraries(tavrin_tests PRIVATE tavrin_web_test_client)
  target_compile_definitions(tavrin_tests PRIVATE TAVRIN_WEB)
endif()

# The page's move picker and its words, modules of their own, under Node's
# test runner.
if(TAVRIN_TESTS AND NOT TAVRIN_PLATFORM)
  add_test(NAME web_picker COMMAND bash ${PROJECT_SOURCE_DIR}/tests/web/run_node_test.sh
           ${PROJECT_SOURCE_DIR}/tests/web/picker_test.mjs)
  set_tests_properties(web_picker PROPERTIES LABELS unit SKIP_RETURN_CODE 77 TIMEOUT 60)
  # The page's tables of words in both languages, against the keys the
  # page looks up and the kinds of reason the server makes.
  add_test(NAME web_words COMMAND bash ${PROJECT_SOURCE_DIR}/tests/web/run_node_test.sh
           ${PROJECT_SOURCE_DIR}/tests/web/i18n_test.mjs)
  set_tests_properties(web_words PROPERTIES LABELS unit SKIP_RETURN_CODE 77 TIMEOUT 60)
endif()

# The page in a real headless browser: plays, undoes, flips, loads a PDN, sets
# up a position and saves a screenshot of the board to the build directory.
if(TAVRIN_TESTS AND NOT TAVRIN_PLATFORM)
  add_test(NAME browser COMMAND bash ${PROJECT_SOURCE_DIR}/tests/web/run_browser_test.sh
           $<TARGET_FILE:tavrin_cli> ${CMAKE_BINARY_DIR})
  set_tests_properties(browser PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
