# SPDX-License-Identifier: MIT

# Given as CMAKE_PROJECT_INCLUDE by scripts/test-windows.sh: adds the target of tests/windows to
# the build once the whole tree is read, unless tests/CMakeLists.txt has added it already.
function(rz_attach_windows_tests)
  if(NOT TARGET test_windowsprogram)
    include(${CMAKE_SOURCE_DIR}/tests/windows/CMakeLists.txt)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL rz_attach_windows_tests)
