# One Debian package, kavo-wincal, holding everything that is installed
# (scripts/package builds it). Depends is filled by dpkg-shlibdeps from the
# shared libraries that the programs and the plug-in actually link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavo-wincal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calendar store plug-in, its reference host and trace monitor")
set(CPACK_PACKAGE_DESCRIPTION
  "A calendar store plug-in loaded by a synchronisation host through dlopen; it keeps\nthe user's calendar as an iCalendar file (libical 3). Also the host interface\nheaders, the allocator library libkavolib.so.1, pkg-config and CMake files for\nbuilding a host, the reference host kavo-host and the trace monitor kavo-trace.")
set(CPACK_PACKAGE_CONTACT "the kavo wincal authors <kavo-wincal@localhost>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
include(CPack)
