# Collects the .cpp files below the given folders (relative to the source root) into OUT.
# The glob re-runs at build time, so a new file needs no edit of a CMakeLists.
function(kdxml_collect_sources OUT)
  set(all "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${OUT} ${all} PARENT_SCOPE)
endfunction()
