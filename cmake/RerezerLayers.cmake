# SPDX-License-Identifier: MIT

# The layers of src/ (core, settings, sim, serial, platform, logfiles, download, app) are one
# library each, and a layer links only the layers below it. So that a header of a higher layer
# does not compile where it must not be used, each layer has an include root of its own: a folder
# of the build tree holding one link, named after the layer, to the layer's source folder. A
# target sees "serial/terminal.h" only when it is the serial layer or links it.
#
# rerezer_layer(<target> <layer>)
function(rerezer_layer target layer)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${layer})
  set(link ${root}/${layer})
  set(source ${PROJECT_SOURCE_DIR}/src/${layer})
  file(MAKE_DIRECTORY ${root})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} points_to)
    if(NOT points_to STREQUAL source)
      file(REMOVE ${link})
    endif()
  endif()
  if(NOT EXISTS ${link})
    file(CREATE_LINK ${source} ${link} SYMBOLIC RESULT failed)
    if(failed)
      # Without links (a Windows account that may not make them) every layer sees all of src/:
      # it still builds, only the layering is not checked by the compiler.
      message(WARNING "No include root for the ${layer} layer (${failed}); it sees all of src/")
      target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
      return()
    endif()
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
