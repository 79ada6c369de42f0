# Writes the package's one timestamp, in seconds since 1970, to OUT, and the
# commit's id to COMMIT_OUT. The timestamp is the environment's
# SOURCE_DATE_EPOCH when set, else the commit's date. The commit's date and
# id come from git in a git checkout (SOURCE_DIR/.git), else from
# dist/commit.txt, which git archive fills in for any export of a commit
# (export-subst in .gitattributes), SOURCES.ZIP among them. Each file is
# rewritten only when its value changes, so the package is remade only then.
#
# usage: cmake -DSOURCE_DIR=DIR -DGIT=GIT -DOUT=FILE [-DCOMMIT_OUT=FILE] -P epoch.cmake

set(commit_date "")
set(commit "none")
if(EXISTS "${SOURCE_DIR}/.git")
  set(where "the last commit")
  execute_process(
    COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct%n%H
    OUTPUT_VARIABLE lines
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE git_error
    RESULT_VARIABLE status)
  if(status EQUAL 0 AND lines MATCHES "^([0-9]+)\n([0-9a-f]+)$")
    set(commit_date "${CMAKE_MATCH_1}")
    set(commit "${CMAKE_MATCH_2}")
  else()
    set(why "git log failed in the checkout: ${git_error}")
  endif()
else()
  # In the repository the file holds the placeholder; git archive writes
  # "DATE ID" in its place.
  set(where "dist/commit.txt")
  set(text "")
  if(EXISTS "${SOURCE_DIR}/dist/commit.txt")
    file(READ "${SOURCE_DIR}/dist/commit.txt" text)
  endif()
  if(text MATCHES "^([0-9]+) ([0-9a-f]+)\n?$")
    set(commit_date "${CMAKE_MATCH_1}")
    set(commit "${CMAKE_MATCH_2}")
  else()
    set(why "not a git checkout, and dist/commit.txt is not filled in as git archive fills it")
  endif()
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(from "SOURCE_DATE_EPOCH")
elseif(NOT commit_date STREQUAL "")
  set(epoch "${commit_date}")
  set(from "${where}")
else()
  message(FATAL_ERROR "No commit date for the package's timestamps (${why}). "
                      "Set SOURCE_DATE_EPOCH to a time in seconds since 1970.")
endif()

# FAT and ZIP dates start in 1980 and are kept in two-second steps.
if(NOT epoch MATCHES "^[0-9]+$" OR epoch LESS 315532800 OR epoch GREATER 4102444799)
  message(FATAL_ERROR "Timestamp '${epoch}' from ${from} is not a time "
                      "between 1980 and 2099 in seconds since 1970")
endif()

# Rewritten only when the text changes, so that what depends on the file
# is remade only then.
function(write_if_changed path text)
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL "${text}")
    file(WRITE "${path}" "${text}")
  endif()
endfunction()

write_if_changed("${OUT}" "${epoch}\n")

# The commit, beside it, so that the sources in the FreeDOS package are
# taken again when the commit changes even if the timestamp does not.
if(DEFINED COMMIT_OUT)
  write_if_changed("${COMMIT_OUT}" "${commit}\n")
endif()
