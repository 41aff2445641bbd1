# Install rules and packages.
#
# `cmake --install build --prefix P` installs the Linux library, the header,
# the tavrin program, the pkg-config file (so that a host builds with
# `cc host.c $(pkg-config --cflags --libs tavrin)`), the README, the licence,
# the page's screenshot and the example host. `cmake --build build --target
# package` makes two archives, their programs and libraries stripped:
#   tavrin-VERSION-linux-x86_64.tar.gz  the same files
#   tavrin-VERSION-win32.zip            Tavrin.dll, tavrin.exe, tavrin.h,
#                                       examples/host.c, README.md, LICENSE,
#                                       the screenshots and the pages of
#                                       docs/ for players and hosts
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/cmake/PackageReadme.cmake)

# pkgconfig's folder back up to the prefix: "../.." for lib/pkgconfig.
string(REGEX REPLACE "[^/]+" ".." TAVRIN_PC_TO_PREFIX "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tavrin.pc.in ${CMAKE_BINARY_DIR}/tavrin.pc @ONLY)

install(TARGETS tavrin_library LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT linux)
install(TARGETS tavrin_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT linux)
install(FILES ${PROJECT_SOURCE_DIR}/src/engine/tavrin.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT linux)
install(FILES ${CMAKE_BINARY_DIR}/tavrin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT linux)
# The README's links lead to the files where each tree holds them.
string(REGEX REPLACE "[^/]+" ".." TAVRIN_DOC_TO_PREFIX "${CMAKE_INSTALL_DOCDIR}")
tavrin_package_readme(${CMAKE_BINARY_DIR}/package/linux/README.md
  "examples/host.c=examples/host.c" "web/screenshot.png=screenshot.png" "LICENSE=LICENSE"
  "src/engine/tavrin.h=${TAVRIN_DOC_TO_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}/tavrin.h"
  "docs/board.md=docs/board.md" "docs/command-line.md=docs/command-line.md" "docs/c-interface.md=docs/c-interface.md")
install(FILES ${CMAKE_BINARY_DIR}/package/linux/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/web/screenshot.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT linux)
install(FILES ${PROJECT_SOURCE_DIR}/examples/host.c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT linux)

# The pages of docs/ that players and the writers of hosts read, beside the
# README; the developers' pages stay in the source tree. `tree` names the
# package ("linux", "win32"), `header` where tavrin.h is from docs/.
set(TAVRIN_PACKAGED_PAGES board command-line c-interface)
function(tavrin_package_pages tree header)
  set(pages "")
  foreach(page IN LISTS TAVRIN_PACKAGED_PAGES)
    set(links "../web/screenshot.png=../screenshot.png" "../web/screenshot-analysis.png=../screenshot-analysis.png"
              "../examples/host.c=../examples/host.c" "../src/engine/tavrin.h=${header}")
    foreach(other IN LISTS TAVRIN_PACKAGED_PAGES)
      list(APPEND links "${other}.md=${other}.md")
    endforeach()
    tavrin_package_page(${CMAKE_BINARY_DIR}/package/${tree}/docs/${page}.md docs/${page}.md ${links})
    list(APPEND pages ${CMAKE_BINARY_DIR}/package/${tree}/docs/${page}.md)
  endforeach()
  set(TAVRIN_PAGES_${tree} ${pages} PARENT_SCOPE)
endfunction()
tavrin_package_pages(linux "${TAVRIN_DOC_TO_PREFIX}/../${CMAKE_INSTALL_INCLUDEDIR}/tavrin.h")
install(FILES ${TAVRIN_PAGES_linux} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT linux)
install(FILES ${PROJECT_SOURCE_DIR}/web/screenshot-analysis.png DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT linux)

set(TAVRIN_PACKAGE_GENERATORS TGZ)
if(TAVRIN_CROSS_BUILDS AND NOT TAVRIN_WINDOWS_SKIPPED)
  # Only in the Windows package, never in an install on this machine: the
  # stripped copies of the Windows build's package/ folder.
  tavrin_package_readme(${CMAKE_BINARY_DIR}/package/win32/README.md
    "examples/host.c=examples/host.c" "web/screenshot.png=screenshot.png" "LICENSE=LICENSE"
    "src/engine/tavrin.h=tavrin.h"
    "docs/board.md=docs/board.md" "docs/command-line.md=docs/command-line.md" "docs/c-interface.md=docs/c-interface.md")
  install(FILES ${TAVRIN_WINDOWS_DIR}/package/Tavrin.dll ${TAVRIN_WINDOWS_DIR}/package/tavrin.exe
                ${PROJECT_SOURCE_DIR}/src/engine/tavrin.h ${CMAKE_BINARY_DIR}/package/win32/README.md
                ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/web/screenshot.png
          DESTINATION . COMPONENT win32 EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/host.c DESTINATION examples COMPONENT win32 EXCLUDE_FROM_ALL)
  tavrin_package_pages(win32 "../tavrin.h")
  install(FILES ${TAVRIN_PAGES_win32} DESTINATION docs COMPONENT win32 EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/web/screenshot-analysis.png DESTINATION . COMPONENT win32 EXCLUDE_FROM_ALL)
  list(APPEND TAVRIN_PACKAGE_GENERATORS ZIP)
endif()

set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VENDOR "Tavrin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tavrin, a Russian checkers engine")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The programs and libraries of the packages lose their symbols; the build
# tree keeps its own.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ${TAVRIN_PACKAGE_GENERATORS})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
# Each archive unpacks into a folder named after it.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Names of the two archives and of the folder inside each; CPack passes on
# only variables named CPACK_*.
set(CPACK_TAVRIN_LINUX_NAME tavrin-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_TAVRIN_WIN32_NAME tavrin-${PROJECT_VERSION}-win32)
# Each generator packs one platform: the tarball Linux, the zip Windows.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageComponents.cmake)
include(CPack)
