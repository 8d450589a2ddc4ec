# SPDX-License-Identifier: MIT

# Makes the Debian changelog of the package from CHANGELOG.md: one entry per released version,
# newest first; "Unreleased" is left out. Run as a script:
#
#   cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=rerezer -DVERSION=1.0.0
#         -DMAINTAINER="Name <address>" -P DebianChangelog.cmake
#
# CHANGELOG.md is read as written there: "## [X.Y.Z] - YYYY-MM-DD" opens a release, "### Area"
# a group of it, "- " a change, and lines indented by two blanks carry a change on. The release
# named VERSION must be there: a package whose changelog does not know its version is an error.

foreach(var INPUT OUTPUT PACKAGE VERSION MAINTAINER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "DebianChangelog.cmake: ${var} is not set")
  endif()
endforeach()

# "Sun, 13 Dec 2026 00:00:00 +0000" for 2026-12-13: the day of the week by Zeller's congruence,
# so that the result depends on nothing but the date.
function(rz_rfc2822_date iso out)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "DebianChangelog.cmake: a release date must read YYYY-MM-DD, not '${iso}'")
  endif()
  set(year "${CMAKE_MATCH_1}")
  set(monthText "${CMAKE_MATCH_2}")
  set(dayText "${CMAKE_MATCH_3}")
  # Leading zeros would read as octal.
  string(REGEX REPLACE "^0" "" month "${monthText}")
  string(REGEX REPLACE "^0" "" day "${dayText}")
  set(m ${month})
  set(y ${year})
  if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR h "(${day} + (13 * (${m} + 1)) / 5 + ${y} % 100 + (${y} % 100) / 4 + (${y} / 100) / 4 + 5 * (${y} / 100)) % 7")
  set(weekdays Sat Sun Mon Tue Wed Thu Fri)
  list(GET weekdays ${h} weekday)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR mi "${month} - 1")
  list(GET months ${mi} monthName)
  set(${out} "${weekday}, ${dayText} ${monthName} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Appends a change to the entry, wrapped to the width Debian wants (80 columns): the first line
# after `first`, the others after `rest`.
set(width 80)
function(rz_append_wrapped text first rest)
  string(STRIP "${text}" text)
  string(REGEX REPLACE " +" ";" words "${text}")
  set(out "")
  set(line "")
  foreach(word IN LISTS words)
    if(line STREQUAL "")
      set(line "${first}${word}")
    else()
      # A kept character counts one column.
      string(REGEX REPLACE "<rz-[a-z]+>" "x" probe "${line} ${word}")
      string(LENGTH "${probe}" length)
      if(length GREATER width)
        string(APPEND out "${line}\n")
        set(line "${rest}${word}")
      else()
        string(APPEND line " ${word}")
      endif()
    endif()
  endforeach()
  string(APPEND out "${line}\n")
  set(entry "${entry}${out}" PARENT_SCOPE)
endfunction()

# The text is taken apart as a CMake list, one line an item: the characters that mean something
# to lists (semicolons, brackets, backslashes) stand in as <rz-...> until the end.
file(READ "${INPUT}" text)
string(REPLACE "\\" "<rz-backslash>" text "${text}")
string(REPLACE ";" "<rz-semicolon>" text "${text}")
string(REPLACE "[" "<rz-open>" text "${text}")
string(REPLACE "]" "<rz-close>" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(result "")
set(entry "")       # the entry being written
set(release "")     # its version; empty outside a released section
set(releaseDate "")
set(sawVersion FALSE)
set(change "")      # the change being read, its lines joined

macro(rz_close_change)
  if(NOT change STREQUAL "")
    rz_append_wrapped("${change}" "    - " "      ")
    set(change "")
  endif()
endmacro()

macro(rz_close_entry)
  rz_close_change()
  if(NOT release STREQUAL "")
    rz_rfc2822_date("${releaseDate}" stamp)
    string(APPEND result "${PACKAGE} (${release}) unstable; urgency=medium\n\n${entry}\n"
           " -- ${MAINTAINER}  ${stamp}\n\n")
  endif()
  set(entry "")
  set(release "")
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## <rz-open>([^<]+)<rz-close>( - ([0-9-]+))?")
    rz_close_entry()
    if(NOT CMAKE_MATCH_1 STREQUAL "Unreleased")
      set(release "${CMAKE_MATCH_1}")
      set(releaseDate "${CMAKE_MATCH_3}")
      if(release STREQUAL VERSION)
        set(sawVersion TRUE)
      endif()
    endif()
  elseif(release STREQUAL "")
    # The head of the file and the unreleased changes.
  elseif(line MATCHES "^### (.+)$")
    set(area "${CMAKE_MATCH_1}")
    rz_close_change()
    rz_append_wrapped("${area}" "  * " "    ")
  elseif(line MATCHES "^- (.+)$")
    set(text "${CMAKE_MATCH_1}")
    rz_close_change()
    set(change "${text}")
  elseif(line MATCHES "^  (.+)$" AND NOT change STREQUAL "")
    string(APPEND change " ${CMAKE_MATCH_1}")
  else()
    rz_close_change()
  endif()
endforeach()
rz_close_entry()

if(NOT sawVersion)
  message(FATAL_ERROR "DebianChangelog.cmake: ${INPUT} has no section for version ${VERSION}; "
                      "add one (## [${VERSION}] - YYYY-MM-DD) before packaging it")
endif()
# The file ends with one line end, not the blank line between entries.
string(REGEX REPLACE "\n+$" "\n" result "${result}")
string(REPLACE "<rz-semicolon>" ";" result "${result}")
string(REPLACE "<rz-open>" "[" result "${result}")
string(REPLACE "<rz-close>" "]" result "${result}")
string(REPLACE "<rz-backslash>" "\\" result "${result}")
file(WRITE "${OUTPUT}" "${result}")
