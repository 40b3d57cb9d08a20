# Debian's changelog format from a hand-kept changelog in Markdown: each
# "## VERSION (YYYY-MM-DD)" section becomes one entry, its "- " items the
# entry's "  * " items, their continuation lines (two blanks in front) the
# items' continuations; what stands before the first section is left out.
#
# As a script, for the tests: cmake -DMARKDOWN=FILE -DEXPECTED=FILE -P this
# converts FILE for "fe5680a" and "Maintainer <m@example.org>" and fails unless
# the result is EXPECTED's text.

# fe5680a_debian_changelog(MARKDOWN PACKAGE MAINTAINER OUT): the text in OUT.
function(fe5680a_debian_changelog markdown package maintainer out)
  file(READ ${markdown} text)
  # The text is split into a list of lines below; the characters that mean
  # something in a list travel as control characters and come back at the end.
  string(ASCII 28 backslash)
  string(ASCII 29 semicolon)
  string(ASCII 30 opening)
  string(ASCII 31 closing)
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${opening}" text "${text}")
  string(REPLACE "]" "${closing}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(result "")
  set(version "")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(line MATCHES "^## ([0-9][0-9A-Za-z.+~-]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      if(version)
        string(APPEND result "\n -- ${maintainer}  ${date}\n\n")
      endif()
      set(version "${CMAKE_MATCH_1}")
      fe5680a_rfc2822_date(date "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}"
                           "${markdown}:${line_number}")
      string(APPEND result "${package} (${version}) unstable; urgency=medium\n\n")
    elseif(NOT version OR line STREQUAL "")
      # The preamble, and the blank lines between items.
    elseif(line MATCHES "^- (.+)$")
      string(APPEND result "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  ([^ ].*)$")
      string(APPEND result "    ${CMAKE_MATCH_1}\n")
    else()
      message(FATAL_ERROR "${markdown}:${line_number}: a version's lines are \"- \" items "
                          "and their continuations indented by two blanks")
    endif()
  endforeach()
  if(NOT version)
    message(FATAL_ERROR "${markdown} has no \"## VERSION (YYYY-MM-DD)\" section")
  endif()
  string(APPEND result "\n -- ${maintainer}  ${date}\n")
  string(REPLACE "${backslash}" "\\" result "${result}")
  string(REPLACE "${semicolon}" ";" result "${result}")
  string(REPLACE "${opening}" "[" result "${result}")
  string(REPLACE "${closing}" "]" result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# A calendar date as Debian's changelog writes it, "Tue, 22 Dec 2026
# 00:00:00 +0000"; the day of the week by Sakamoto's method.
function(fe5680a_rfc2822_date out year month day where)
  # Leading zeros off, so that "08" is not read as a number in octal.
  string(REGEX REPLACE "^0" "" m "${month}")
  string(REGEX REPLACE "^0" "" d "${day}")
  set(month_lengths 31 29 31 30 31 30 31 31 30 31 30 31)
  if(m LESS 1 OR m GREATER 12)
    message(FATAL_ERROR "${where}: no month ${month}")
  endif()
  math(EXPR index "${m} - 1")
  list(GET month_lengths ${index} length)
  if(d LESS 1 OR d GREATER length)
    message(FATAL_ERROR "${where}: no day ${day} in month ${month}")
  endif()
  set(y ${year})
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  list(GET offsets ${index} offset)
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  fe5680a_debian_changelog(${MARKDOWN} fe5680a "Maintainer <m@example.org>" converted)
  file(READ ${EXPECTED} expected)
  if(NOT converted STREQUAL expected)
    message(FATAL_ERROR "${MARKDOWN} converts to\n${converted}\ninstead of\n${expected}")
  endif()
endif()
