# SPDX-License-Identifier: MIT
# The time the package's files take, as SOURCE_DATE_EPOCH: the caller's own;
# else, in a git checkout, the last commit's; else (a release tarball, a
# `git archive`) midnight UTC of the newest release's date in CHANGELOG.md,
# so that two builds of one tree give the same .deb wherever they run.
#   cmake -DQK_SOURCE_DIR=DIR [-DQK_GIT=GIT] -P cmake/SourceDate.cmake   prints it

# Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
function(qk_days_since_epoch year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} "${days}" PARENT_SCOPE)
endfunction()

# The epoch seconds, or empty when none can be had.
function(qk_source_date source_dir git out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  if(NOT git STREQUAL "" AND EXISTS "${source_dir}/.git")
    execute_process(COMMAND "${git}" -C "${source_dir}" log -1 --format=%ct
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND commit_time MATCHES "^[0-9]+$")
      set(${out} "${commit_time}" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out} "" PARENT_SCOPE)
  if(NOT EXISTS "${source_dir}/CHANGELOG.md")
    return()
  endif()
  file(STRINGS "${source_dir}/CHANGELOG.md" releases REGEX "^## [^ ]+ \\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\)")
  list(LENGTH releases count)
  if(count EQUAL 0)
    return()
  endif()
  list(GET releases 0 newest)
  string(REGEX MATCH "\\(([0-9]+)-0*([0-9]+)-0*([0-9]+)\\)" date "${newest}")
  qk_days_since_epoch(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} days)
  math(EXPR seconds "${days} * 86400")
  set(${out} "${seconds}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED QK_GIT)
    set(QK_GIT "")
  endif()
  qk_source_date("${QK_SOURCE_DIR}" "${QK_GIT}" qk_epoch)
  message("${qk_epoch}")
endif()
