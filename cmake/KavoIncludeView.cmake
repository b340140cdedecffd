# kavo_include_view(TARGET FOLDER)
# Gives TARGET, built from the sources of FOLDER (as named in
# scripts/layers.txt), an include path that holds only what FOLDER may
# include: its own folder and every folder listed before it, peers left out.
# The path is a folder of the build tree, include-view/<target>/, of
# symbolic links to those source folders, laid out as the source root is, so
# "plugin/store/store.h" and "common/prop.h" resolve; its include/ is on the
# path too, for "kavo/kavo.h". An include of a folder above FOLDER then fails
# to compile. The view is PRIVATE: what a target links never widens it.
set(KAVO_LAYERS_FILE ${CMAKE_SOURCE_DIR}/scripts/layers.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KAVO_LAYERS_FILE})

# The lines of the table as lists of folders, lowest first, the "free:" line
# and comments left out: the same reading as scripts/check-includes.
function(_kavo_layer_rows out)
  file(STRINGS ${KAVO_LAYERS_FILE} lines)
  set(rows "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^free:")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" "," row "${line}")
    list(APPEND rows "${row}")
  endforeach()
  set(${out} ${rows} PARENT_SCOPE)
endfunction()

# FOLDER and every folder of the lines before its own.
function(_kavo_visible_folders folder out)
  _kavo_layer_rows(rows)
  set(below "")
  foreach(row IN LISTS rows)
    string(REPLACE "," ";" row "${row}")
    if(folder IN_LIST row)
      set(${out} ${below} ${folder} PARENT_SCOPE)
      return()
    endif()
    list(APPEND below ${row})
  endforeach()
  message(FATAL_ERROR "${folder} is not a folder of ${KAVO_LAYERS_FILE}")
endfunction()

function(kavo_include_view target folder)
  _kavo_visible_folders(${folder} visible)
  _kavo_layer_rows(rows)
  string(REPLACE "," ";" every "${rows}")
  set(view ${CMAKE_BINARY_DIR}/include-view/${target})
  # Links of an earlier configure that the table no longer allows go first.
  # Each link is removed on its own: nothing here ever walks into a link.
  foreach(f IN LISTS every)
    if(IS_SYMLINK ${view}/${f} AND NOT f IN_LIST visible)
      file(REMOVE ${view}/${f})
    endif()
  endforeach()
  foreach(f IN LISTS visible)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${f})
      message(FATAL_ERROR "${KAVO_LAYERS_FILE} names ${f}, which is not a folder")
    endif()
    get_filename_component(parent ${view}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${f} ${view}/${f} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${view} ${view}/include)
endfunction()

# The folder of the current CMakeLists.txt as the table names it.
function(kavo_current_folder out)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()
