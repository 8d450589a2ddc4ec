# SPDX-License-Identifier: MIT

# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix-thread variant, which Qt for
# mingw is built with). The Qt for Windows to build against is REREZER_WINDOWS_QT (a cache
# variable or the environment variable of that name): the folder that holds its bin/, lib/ and
# plugins/, e.g. the one scripts/build-windows.sh unpacks, an official installer's
# .../6.x.y/mingw_64 or an MSYS2 tree's /mingw64. Qt's host tools (moc, rcc, uic) come from
# QT_HOST_PATH, Debian's own Qt (/usr) unless given.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(REREZER_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${REREZER_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${REREZER_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${REREZER_MINGW_PREFIX}-windres)

# The variables below reach the try_compile projects CMake makes while it configures.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES REREZER_WINDOWS_QT QT_HOST_PATH QT_HOST_PATH_CMAKE_DIR)

if(NOT REREZER_WINDOWS_QT AND DEFINED ENV{REREZER_WINDOWS_QT})
  set(REREZER_WINDOWS_QT "$ENV{REREZER_WINDOWS_QT}")
endif()
if(NOT REREZER_WINDOWS_QT)
  get_filename_component(REREZER_WINDOWS_QT
                         "${CMAKE_CURRENT_LIST_DIR}/../.cache/windows-qt/qt-6.4.2-mingw-w64" ABSOLUTE)
endif()
set(REREZER_WINDOWS_QT "${REREZER_WINDOWS_QT}"
    CACHE PATH "Qt for Windows (mingw-w64): the folder that holds its bin/, lib/ and plugins/")
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Qt's host tools (moc, rcc, uic) for the build machine")
endif()

# Libraries, headers and CMake packages come from the mingw-w64 system root and the Windows Qt
# only, programs from the build machine. Qt's packages are found through lib/cmake, with the Qt
# folder itself as a root (CMake would otherwise join the two into a path that does not exist).
set(CMAKE_FIND_ROOT_PATH "${REREZER_WINDOWS_QT}" /usr/${REREZER_MINGW_PREFIX})
list(PREPEND CMAKE_PREFIX_PATH "${REREZER_WINDOWS_QT}/lib/cmake")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools are found through their CMake packages in the host's tree.
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR ${QT_HOST_PATH}/lib/x86_64-linux-gnu/cmake
      CACHE PATH "Qt's host CMake packages (Qt6HostInfo, Qt6CoreTools, ...)")
endif()
