# vels_library(NAME DIR [LIBS ...]): one static target per subsystem, built from every
# source file below DIR. The recorded source-file name (__FILE__) is relative to DIR, so
# errors and log lines carry "list_insert.cpp" or "disk/disk_info_enum.cpp".
function(vels_library name dir)
  cmake_parse_arguments(L "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM srcs ${dir}/${ex})
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${dir}/include PRIVATE ${dir})
  target_compile_options(${name} PRIVATE ${VELS_WARNINGS} ${VELS_HARDENING}
                                         -fmacro-prefix-map=${dir}/=)
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()
