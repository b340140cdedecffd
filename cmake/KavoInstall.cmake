# Install rules: headers, the allocator library with its SONAME, the plug-in
# in its own folder, the two programs with their manual pages, the README
# and licence, a pkg-config module and a CMake package for hosts.
include(CMakePackageConfigHelpers)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/kavo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(TARGETS kavolib EXPORT KavoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS kavolib_wincal LIBRARY DESTINATION ${KAVO_INSTALL_PLUGINDIR})
install(TARGETS kavo-host kavo-trace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Manual pages go out compressed, as Debian keeps them (gzip -9n: no name or
# time stamp inside, so the same source gives the same bytes).
set(man_pages)
foreach(page host/kavo-host/kavo-host.1 host/trace/kavo-trace.1)
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${page} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/${page} COMMENT "Compressing ${name}" VERBATIM)
  list(APPEND man_pages ${out})
endforeach()
add_custom_target(kavo_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The name under which Debian looks for a package's licence.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# pkg-config: kavo.pc is written when installing, for the prefix installed to.
install(CODE "
  set(KAVO_PC_TEMPLATE \"${CMAKE_SOURCE_DIR}/cmake/kavo.pc.in\")
  set(KAVO_PC_OUTPUT \"${CMAKE_BINARY_DIR}/pkgconfig/kavo.pc\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(KAVO_PC_DIR \"${KAVO_INSTALL_PKGCONFIGDIR}\")
  set(KAVO_PC_LIB \"${CMAKE_INSTALL_LIBDIR}\")
  set(KAVO_PC_INCLUDE \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(KAVO_PC_PLUGIN \"${KAVO_INSTALL_PLUGINDIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/KavoPkgConfigFile.cmake\")")

# find_package(Kavo): the imported target Kavo::kavolib (library and
# headers) and KAVO_PLUGIN_DIR.
install(EXPORT KavoTargets NAMESPACE Kavo:: DESTINATION ${KAVO_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KavoConfig.cmake.in
  ${CMAKE_BINARY_DIR}/KavoConfig.cmake
  INSTALL_DESTINATION ${KAVO_INSTALL_CMAKEDIR}
  PATH_VARS KAVO_INSTALL_PLUGINDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KavoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KavoConfig.cmake ${CMAKE_BINARY_DIR}/KavoConfigVersion.cmake
        DESTINATION ${KAVO_INSTALL_CMAKEDIR})

