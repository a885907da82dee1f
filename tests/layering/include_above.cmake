# Run by the layering tests (cmake -P): compiles, as a source of one layer, a file that includes a
# header of each folder the layer must not see, and fails unless every one of them fails to build
# because that header is not found.
#   COMPILER     the C++ compiler
#   INCLUDE_DIR  the layer's include folder
#   HEADERS      one header per forbidden folder, as "folder/file.h", separated by commas
#   WORK_DIR     where the probe sources are written
string(REPLACE "," ";" headers "${HEADERS}")
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER ${header} probe_name)
  set(probe ${WORK_DIR}/${probe_name}.cc)
  file(WRITE ${probe} "#include \"${header}\"\n")
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE_DIR} ${probe}
    RESULT_VARIABLE result
    ERROR_VARIABLE errors
    OUTPUT_QUIET)
  # gcc says "folder/file.h: No such file", clang "'folder/file.h' file not found".
  string(FIND "${errors}" "${header}: No such file" found_gcc)
  string(FIND "${errors}" "'${header}' file not found" found_clang)
  if(result EQUAL 0 OR (found_gcc EQUAL -1 AND found_clang EQUAL -1))
    message(FATAL_ERROR "an include of ${header} is not refused:\n${errors}")
  endif()
endforeach()
message(STATUS "refused: ${headers}")
