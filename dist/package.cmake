# Makes the DOS package: MIXLDxyz.ZIP and the 1.44 MB floppy image
# MIXLDxyz.IMG in OUT_DIR, both holding the same files in the same order.
# The text files are made from their sources here: the version filled in,
# and CR LF line ends. Every timestamp and the volume serial come from the
# one time in EPOCH_FILE, so the same inputs give the same bytes.
#
# usage: cmake -DSOURCE_DIR=DIR -DCOM=MIXLOAD.COM -DVERSION=X.Y.Z
#              -DEPOCH_FILE=FILE -DOUT_DIR=DIR -DWORK_DIR=DIR
#              -DZIP=zip -DMFORMAT=mformat -DMCOPY=mcopy -P package.cmake

foreach(var SOURCE_DIR COM VERSION EPOCH_FILE OUT_DIR WORK_DIR ZIP MFORMAT MCOPY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package.cmake needs -D${var}=...")
  endif()
endforeach()

# The files in package order: DOS name, then source. Text sources are plain
# ASCII with LF line ends; those under doc/ may hold @PROJECT_VERSION@.
set(PACKAGE_TEXTS
  MIXLOAD.TXT doc/mixload.txt
  STEREO.MIX  examples/stereo.mix
  MONO.MIX    examples/mono.mix
  FILE_ID.DIZ doc/file_id.diz)
set(PACKAGE_FILES MIXLOAD.COM MIXLOAD.TXT STEREO.MIX MONO.MIX FILE_ID.DIZ)

string(REPLACE "." "" digits "${VERSION}")
set(base "MIXLD${digits}")
set(zip_file "${OUT_DIR}/${base}.ZIP")
set(img_file "${OUT_DIR}/${base}.IMG")

file(READ "${EPOCH_FILE}" epoch)
string(STRIP "${epoch}" epoch)

# The volume serial: the timestamp's 32 bits as 8 hex digits.
math(EXPR serial "${epoch}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" serial "${serial}")
string(LENGTH "${serial}" length)
while(length LESS 8)
  string(PREPEND serial "0")
  math(EXPR length "${length} + 1")
endwhile()

set(files "${WORK_DIR}/files")
file(REMOVE_RECURSE "${files}")
file(MAKE_DIRECTORY "${files}" "${OUT_DIR}")
file(REMOVE "${zip_file}" "${img_file}")

function(fail what)
  file(REMOVE "${zip_file}" "${img_file}")
  message(FATAL_ERROR "${what}")
endfunction()

set(PROJECT_VERSION "${VERSION}")
set(texts ${PACKAGE_TEXTS})
while(texts)
  list(POP_FRONT texts name source)
  file(READ "${SOURCE_DIR}/${source}" text)
  if(source MATCHES "^doc/")
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${files}/${name}" "${text}")
endwhile()
configure_file("${COM}" "${files}/MIXLOAD.COM" COPYONLY)

# ZIP and FAT dates are local times: UTC here, whatever the machine's zone.
set(ENV{TZ} UTC0)
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
foreach(name ${PACKAGE_FILES})
  execute_process(COMMAND touch -d "@${epoch}" "${files}/${name}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("cannot set the time of ${name}")
  endif()
endforeach()

# -X: no Unix extra fields (owner, exact times); -k: DOS attributes only,
# so nothing of the build machine's users or modes gets in; -D: no folder
# entries. Names go in in the order given.
execute_process(
  COMMAND "${ZIP}" -q -X -k -D -9 "${zip_file}" ${PACKAGE_FILES}
  WORKING_DIRECTORY "${files}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("zip failed making ${zip_file}")
endif()

# mtools reads a configuration from the home folder; an empty one here
# keeps a user's settings out of the image.
set(ENV{HOME} "${WORK_DIR}")
file(WRITE "${WORK_DIR}/.mtoolsrc" "")
set(ENV{MTOOLS_SKIP_CHECK} 1)
execute_process(
  COMMAND "${MFORMAT}" -C -i "${img_file}" -f 1440 -v MIXLOAD -N "${serial}" ::
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("mformat failed making ${img_file}")
endif()
foreach(name ${PACKAGE_FILES})
  # -m keeps the file's time, set above.
  execute_process(
    COMMAND "${MCOPY}" -m -i "${img_file}" "${files}/${name}" "::${name}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("mcopy failed copying ${name} into ${img_file}")
  endif()
endforeach()

message(STATUS "Made ${zip_file} and ${img_file}")
