# kavo_module(NAME DEPS dep...)
# One static library per source folder, from every .cpp directly in that
# folder (EXCLUDE lists file names to leave out). A folder without sources
# yet becomes an interface library so the tree always configures.
# Its sources see only the folders below it (kavo_include_view); what it
# links adds libraries, never include folders.
include(${CMAKE_CURRENT_LIST_DIR}/KavoIncludeView.cmake)
function(kavo_module name)
  cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    kavo_current_folder(folder)
    kavo_include_view(${name} ${folder})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()
