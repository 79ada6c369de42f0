# Writes the package's one timestamp, in seconds since 1970, to OUT: the
# environment's SOURCE_DATE_EPOCH when set, else the date of the last
# commit. The file is rewritten only when the value changes, so the
# package is remade only then.
#
# usage: cmake -DSOURCE_DIR=DIR -DGIT=GIT -DOUT=FILE [-DCOMMIT_OUT=FILE] -P epoch.cmake

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(from "SOURCE_DATE_EPOCH")
else()
  execute_process(
    COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE git_error
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "No commit date for the package's timestamps (${git_error}). "
                        "Set SOURCE_DATE_EPOCH to a time in seconds since 1970.")
  endif()
  set(from "the last commit")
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
  execute_process(
    COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse HEAD
    OUTPUT_VARIABLE commit
    ERROR_QUIET
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(commit "none\n")
  endif()
  write_if_changed("${COMMIT_OUT}" "${commit}")
endif()
