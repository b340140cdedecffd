# Where `cmake --install` puts things (GNUInstallDirs, so multiarch under
# /usr on Debian). The plug-in gets a folder of its own below the library
# folder; the relative paths between the folders are fixed here so that an
# installed tree works from any prefix, moved elsewhere too (kavo.pc, which
# holds absolute paths, then with `pkg-config --define-variable=prefix=P`).
if(NOT DEFINED CACHE{CMAKE_INSTALL_DOCDIR})
  set(CMAKE_INSTALL_DOCDIR "share/doc/kavo-wincal" CACHE PATH "Documentation (DATAROOTDIR/doc/kavo-wincal)")
endif()
include(GNUInstallDirs)

set(KAVO_INSTALL_PLUGINDIR "${CMAKE_INSTALL_LIBDIR}/kavo")
set(KAVO_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(KAVO_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Kavo")

# kavo_relative_path(OUT FROM TO): the path from one install folder to
# another, both given relative to the prefix (or absolute).
function(kavo_relative_path out from to)
  cmake_path(ABSOLUTE_PATH from BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
  cmake_path(ABSOLUTE_PATH to BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
  file(RELATIVE_PATH rel "${from}" "${to}")
  string(REGEX REPLACE "/$" "" rel "${rel}")
  if(rel STREQUAL "")
    set(rel ".")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

kavo_relative_path(KAVO_BINDIR_TO_LIBDIR "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_LIBDIR}")
kavo_relative_path(KAVO_BINDIR_TO_PLUGINDIR "${CMAKE_INSTALL_BINDIR}" "${KAVO_INSTALL_PLUGINDIR}")
kavo_relative_path(KAVO_PLUGINDIR_TO_LIBDIR "${KAVO_INSTALL_PLUGINDIR}" "${CMAKE_INSTALL_LIBDIR}")
