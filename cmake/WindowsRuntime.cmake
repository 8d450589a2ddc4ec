# SPDX-License-Identifier: MIT

# What a program of the Windows build loads beside itself: the compiler's run-time DLLs (found
# through the compiler, whichever version it is) and the Qt for Windows it was built against.
#   REREZER_WINDOWS_RUNTIME_DLLS  libgcc_s_seh-1.dll, libstdc++-6.dll, libwinpthread-1.dll
#   REREZER_WINDOWS_QT_BIN        the folder of Qt's DLLs
#   REREZER_WINDOWS_QT_PLUGINS    the folder of Qt's plugins
set(REREZER_WINDOWS_RUNTIME_DLLS)
foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The compiler names the bare file when it does not find it in its own folders; the thread
  # library lives in the system root's lib/ on Debian.
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    find_file(path_${dll} ${dll} PATH_SUFFIXES lib bin NO_CACHE)
    set(path "${path_${dll}}")
  endif()
  if(NOT path OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's run-time ${dll} was not found")
  endif()
  get_filename_component(path "${path}" REALPATH)
  list(APPEND REREZER_WINDOWS_RUNTIME_DLLS "${path}")
endforeach()

get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
  get_target_property(qt_core_dll Qt6::Core LOCATION)
endif()
get_filename_component(REREZER_WINDOWS_QT_BIN "${qt_core_dll}" DIRECTORY)
get_filename_component(REREZER_WINDOWS_QT_PLUGINS "${REREZER_WINDOWS_QT_BIN}/../plugins" ABSOLUTE)
if(NOT EXISTS "${REREZER_WINDOWS_QT_PLUGINS}/platforms")
  # MSYS2 keeps them under share/qt6.
  get_filename_component(REREZER_WINDOWS_QT_PLUGINS "${REREZER_WINDOWS_QT_BIN}/../share/qt6/plugins" ABSOLUTE)
endif()
