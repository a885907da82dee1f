# One static library per folder of src/, stacked in layers. Each library is compiled with an include
# folder that holds links to its own folder and to the folders it may use (its dependencies and
# theirs), nothing else: an include of a folder above it, or beside it, fails to build. Users of a
# library (other layers, the tools, the tests) see the whole of src/.
#
# kdxml_layer(<folder> [DEPS <folder>...]) makes the target kdxml_<folder> and records the folders the
# layer may include in the global property KDXML_LAYER_<folder>.
set(KDXML_LAYER_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/layer_include)

function(kdxml_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPS")
  set(allowed ${folder})
  foreach(dep IN LISTS arg_DEPS)
    get_property(dep_allowed GLOBAL PROPERTY KDXML_LAYER_${dep})
    if(NOT dep_allowed)
      message(FATAL_ERROR "layer ${folder}: ${dep} must be declared before it")
    endif()
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY KDXML_LAYER_${folder} ${allowed})
  set_property(GLOBAL APPEND PROPERTY KDXML_LAYERS ${folder})

  set(include_dir ${KDXML_LAYER_INCLUDE_ROOT}/${folder})
  file(REMOVE_RECURSE ${include_dir})
  file(MAKE_DIRECTORY ${include_dir})
  foreach(visible IN LISTS allowed)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${visible} ${include_dir}/${visible} SYMBOLIC)
  endforeach()

  kdxml_collect_sources(sources src/${folder})
  add_library(kdxml_${folder} STATIC ${sources})
  target_include_directories(kdxml_${folder}
    PRIVATE ${include_dir}
    INTERFACE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(kdxml_${folder} PRIVATE ${KDXML_FUZZ_COVERAGE})
  foreach(dep IN LISTS arg_DEPS)
    target_link_libraries(kdxml_${folder} PUBLIC kdxml_${dep})
  endforeach()
endfunction()
