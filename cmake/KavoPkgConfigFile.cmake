# Run at install time (install(CODE) in KavoInstall.cmake): writes kavo.pc
# for the prefix actually installed to (`cmake --install --prefix P` too)
# and installs it. The paths are plain absolute ones, so pkg-config prints
# them as they are and drops the system folders; folders below the prefix
# are written as ${prefix}/..., so `pkg-config --define-variable=prefix=P`
# serves a tree moved to P.
# In: KAVO_PC_TEMPLATE, KAVO_PC_OUTPUT, PROJECT_VERSION and the folders
# KAVO_PC_DIR (of kavo.pc), KAVO_PC_LIB, KAVO_PC_INCLUDE, KAVO_PC_PLUGIN,
# each relative to the prefix or absolute.
cmake_path(SET KAVO_PC_PREFIX NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" KAVO_PC_PREFIX "${KAVO_PC_PREFIX}")

function(kavo_pc_folder out folder)
  if(IS_ABSOLUTE "${folder}")
    cmake_path(SET folder NORMALIZE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    cmake_path(SET folder NORMALIZE "${folder}")
    string(REGEX REPLACE "/$" "" folder "${folder}")
    set(${out} "\${prefix}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

kavo_pc_folder(KAVO_PC_LIBDIR "${KAVO_PC_LIB}")
kavo_pc_folder(KAVO_PC_INCLUDEDIR "${KAVO_PC_INCLUDE}")
kavo_pc_folder(KAVO_PC_PLUGINDIR "${KAVO_PC_PLUGIN}")
configure_file("${KAVO_PC_TEMPLATE}" "${KAVO_PC_OUTPUT}" @ONLY)

if(IS_ABSOLUTE "${KAVO_PC_DIR}")
  set(pc_destination "${KAVO_PC_DIR}")
else()
  set(pc_destination "${CMAKE_INSTALL_PREFIX}/${KAVO_PC_DIR}")
endif()
file(INSTALL DESTINATION "${pc_destination}" TYPE FILE FILES "${KAVO_PC_OUTPUT}")
