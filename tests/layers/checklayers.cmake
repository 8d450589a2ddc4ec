# SPDX-License-Identifier: MIT

# Builds each probe (-DPROBES="target=header;...") in -DBUILD_DIR and fails unless every one fails
# for the one reason that the header is not found.
set(failures 0)
foreach(probe IN LISTS PROBES)
  string(REPLACE "=" ";" parts "${probe}")
  list(GET parts 0 target)
  list(GET parts 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE "." "\\." header_pattern "${header}")
  if(result EQUAL 0)
    message("FAIL ${target}: ${header} compiles where its layer must not be seen")
    math(EXPR failures "${failures} + 1")
  elseif(NOT output MATCHES "${header_pattern}'?:? *(No such file or directory|file not found)")
    message("FAIL ${target}: the build failed for another reason than the missing ${header}:\n"
            "${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message("ok   ${target}: ${header} is not visible")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer probe(s) failed")
endif()
