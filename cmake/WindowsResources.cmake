# SPDX-License-Identifier: MIT

# rerezer_windows_resources(target FILE_DESCRIPTION text COMMENTS text [ICON file.ico]):
# gives a Windows program its version information (from the project's version), a manifest
# (asInvoker, Windows 10 and 11, per-monitor DPI awareness) and optionally its icon.
function(rerezer_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE_DESCRIPTION;COMMENTS;ICON" "")
  set(REREZER_RC_FILE_NAME ${target}.exe)
  set(REREZER_RC_INTERNAL_NAME ${target})
  set(REREZER_RC_FILE_DESCRIPTION "${arg_FILE_DESCRIPTION}")
  set(REREZER_RC_COMMENTS "${arg_COMMENTS}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(REREZER_RC_MANIFEST ${dir}/${target}.manifest)
  if(arg_ICON)
    # The first icon in the file is the one Explorer shows.
    set(REREZER_RC_ICON_LINE "1 ICON \"${arg_ICON}\"")
  else()
    set(REREZER_RC_ICON_LINE "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/app.manifest.in ${REREZER_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/versioninfo.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${REREZER_RC_MANIFEST} ${arg_ICON})
endfunction()
