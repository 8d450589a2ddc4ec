# SPDX-License-Identifier: MIT

# Given as CMAKE_PROJECT_INCLUDE by scripts/test-windows.sh: adds tests/windows to the build once
# the whole tree is read, unless tests/CMakeLists.txt has added it already.
function(rz_attach_windows_tests)
  if(NOT TARGET test_windowsprogram)
    add_subdirectory(${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL rz_attach_windows_tests)
