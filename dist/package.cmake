# Makes the DOS packages in OUT_DIR: MIXLDxyz.ZIP and the 1.44 MB floppy
# image MIXLDxyz.IMG, both holding the same files in the same order, and
# the FreeDOS package freedos/MIXLOAD.ZIP, laid out as FreeDOS's package
# tools expect, with the commit's sources. The text files are made from
# their sources here: the version filled in, and CR LF line ends. Every
# timestamp and the volume serial come from the one time in EPOCH_FILE, so
# the same inputs give the same bytes.
#
# The image's boot sector is mformat's with the code of BOOT (floppy_boot.s)
# in its code area.
#
# usage: cmake -DSOURCE_DIR=DIR -DCOM=MIXLOAD.COM -DEXE=MIXCHECK.EXE -DBOOT=FILE
#              -DVERSION=X.Y.Z
#              -DDESCRIPTION=TEXT -DPRIMARY_SITE=TEXT
#              -DEPOCH_FILE=FILE -DOUT_DIR=DIR -DWORK_DIR=DIR
#              -DZIP=zip -DMFORMAT=mformat -DMCOPY=mcopy -DGIT=git -DBINARY_DIR=DIR
#              -P package.cmake
# GIT may be empty where SOURCE_DIR is not a git checkout.

cmake_minimum_required(VERSION 3.16)

foreach(var SOURCE_DIR COM EXE BOOT VERSION DESCRIPTION PRIMARY_SITE EPOCH_FILE OUT_DIR
        WORK_DIR ZIP MFORMAT MCOPY GIT BINARY_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package.cmake needs -D${var}=...")
  endif()
endforeach()

# The files in package order: DOS name, then source. Text sources are plain
# ASCII with LF line ends; those under doc/ may hold @PROJECT_VERSION@.
set(PACKAGE_TEXTS
  MIXLOAD.TXT doc/mixload.txt
  LICENSE.TXT LICENSE
  STEREO.MIX  examples/stereo.mix
  MONO.MIX    examples/mono.mix
  DSP.MIX     examples/dsp.mix
  FILE_ID.DIZ doc/file_id.diz
  MIXLOAD.LSM dist/mixload.lsm)
set(PACKAGE_FILES MIXLOAD.COM MIXCHECK.EXE MIXLOAD.TXT LICENSE.TXT STEREO.MIX MONO.MIX DSP.MIX
  FILE_ID.DIZ)

# The FreeDOS package: its path inside the ZIP, then the file it holds.
set(FREEDOS_FILES
  APPINFO/MIXLOAD.LSM        MIXLOAD.LSM
  BIN/MIXLOAD.COM            MIXLOAD.COM
  BIN/MIXCHECK.EXE           MIXCHECK.EXE
  DOC/MIXLOAD/MIXLOAD.TXT    MIXLOAD.TXT
  DOC/MIXLOAD/LICENSE.TXT    LICENSE.TXT
  DOC/MIXLOAD/STEREO.MIX     STEREO.MIX
  DOC/MIXLOAD/MONO.MIX       MONO.MIX
  DOC/MIXLOAD/DSP.MIX        DSP.MIX
  SOURCE/MIXLOAD/SOURCES.ZIP SOURCES.ZIP)

string(REPLACE "." "" digits "${VERSION}")
set(base "MIXLD${digits}")
set(zip_file "${OUT_DIR}/${base}.ZIP")
set(img_file "${OUT_DIR}/${base}.IMG")
set(freedos_zip "${OUT_DIR}/freedos/MIXLOAD.ZIP")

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
file(MAKE_DIRECTORY "${files}" "${OUT_DIR}/freedos")
file(REMOVE "${zip_file}" "${img_file}" "${freedos_zip}")

function(fail what)
  file(REMOVE "${zip_file}" "${img_file}" "${freedos_zip}")
  message(FATAL_ERROR "${what}")
endfunction()

# ZIP and FAT dates are local times: UTC here, whatever the machine's zone.
# CMake's own timestamps follow SOURCE_DATE_EPOCH too.
set(ENV{TZ} UTC0)
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP ENTERED_DATE "%Y-%m-%d" UTC)

set(PROJECT_VERSION "${VERSION}")
set(texts ${PACKAGE_TEXTS})
while(texts)
  list(POP_FRONT texts name source)
  file(READ "${SOURCE_DIR}/${source}" text)
  if(source MATCHES "^(doc|dist)/")
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${files}/${name}" "${text}")
endwhile()
configure_file("${COM}" "${files}/MIXLOAD.COM" COPYONLY)
configure_file("${EXE}" "${files}/MIXCHECK.EXE" COPYONLY)

# The sources, SOURCES.ZIP. In a git checkout they are the commit's tree,
# from git archive, which also fills in dist/commit.txt; elsewhere SOURCE_DIR
# is taken to be such an export (SOURCES.ZIP unpacked, or a git archive)
# and its files are taken, less the build folders (.gitignore's /build*/
# and BINARY_DIR). Either tree is laid out under mixload/, its modes made
# 755 or 644 and its times the timestamp, and zipped in name order, so that
# a checkout and an export of it give the same bytes.
set(sources "${WORK_DIR}/sources")
file(REMOVE_RECURSE "${sources}")
file(MAKE_DIRECTORY "${sources}/mixload")
if(EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT}" -C "${SOURCE_DIR}" archive --format=tar HEAD
    COMMAND tar -x -f - -C "${sources}/mixload"
    RESULTS_VARIABLE statuses)
  if(NOT statuses STREQUAL "0;0")
    fail("git archive failed (${statuses}): the FreeDOS package needs the sources' commit")
  endif()
else()
  get_filename_component(source_real "${SOURCE_DIR}" REALPATH)
  get_filename_component(binary_real "${BINARY_DIR}" REALPATH)
  file(GLOB_RECURSE paths LIST_DIRECTORIES false RELATIVE "${source_real}" "${source_real}/*")
  foreach(path ${paths})
    string(FIND "${source_real}/${path}/" "${binary_real}/" in_binary)
    if(path MATCHES "^build[^/]*/" OR in_binary EQUAL 0)
      continue()
    endif()
    configure_file("${source_real}/${path}" "${sources}/mixload/${path}" COPYONLY)
  endforeach()
endif()
file(GLOB_RECURSE source_names LIST_DIRECTORIES false RELATIVE "${sources}" "${sources}/mixload/*")
list(SORT source_names)
list(JOIN source_names "\n" text)
file(WRITE "${WORK_DIR}/source_names" "${text}\n")
list(TRANSFORM source_names PREPEND "${sources}/" OUTPUT_VARIABLE source_paths)
execute_process(COMMAND chmod -R u=rwX,go=rX "${sources}/mixload" RESULT_VARIABLE status)
if(status EQUAL 0)
  execute_process(COMMAND touch -d "@${epoch}" ${source_paths} RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  fail("cannot set the modes and times of the sources")
endif()
# -X: no owners or exact times; -D: no folder entries.
execute_process(
  COMMAND "${ZIP}" -q -X -D -9 "${files}/SOURCES.ZIP" -@
  WORKING_DIRECTORY "${sources}"
  INPUT_FILE "${WORK_DIR}/source_names"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("zip failed making SOURCES.ZIP")
endif()

foreach(name ${PACKAGE_FILES} MIXLOAD.LSM SOURCES.ZIP)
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
# The boot sector's code area, 3Eh to 1BDh, takes the boot code; the BPB
# before it, the partition entry after it and the 55AAh signature stay as
# mformat wrote them. mformat's jump must lead to 3Eh (EB 3C).
file(SIZE "${BOOT}" boot_size)
file(READ "${img_file}" jump HEX LIMIT 2)
file(READ "${img_file}" signature HEX OFFSET 510 LIMIT 2)
if(NOT boot_size EQUAL 384 OR NOT jump STREQUAL "eb3c" OR NOT signature STREQUAL "55aa")
  fail("cannot put the boot code in ${img_file}: ${boot_size} bytes of code, "
       "jump ${jump}, signature ${signature}; expected 384, eb3c, 55aa")
endif()
execute_process(
  COMMAND dd "if=${BOOT}" "of=${img_file}" bs=1 seek=62 conv=notrunc status=none
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("dd failed writing the boot code into ${img_file}")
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

# The FreeDOS tree, its folders included, as FreeDOS's package guide
# makes it (zip -9 -k). Every entry is Deflated and dated at the
# timestamp; -X keeps the builder's owners and modes out.
set(tree "${WORK_DIR}/freedos")
file(REMOVE_RECURSE "${tree}")
set(entries ${FREEDOS_FILES})
while(entries)
  list(POP_FRONT entries path name)
  get_filename_component(folder "${tree}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  configure_file("${files}/${name}" "${tree}/${path}" COPYONLY)
  list(APPEND zip_entries "${path}")
endwhile()
# Each folder before what it holds, and nothing left to the order in which
# the file system lists a folder.
set(zip_names "")
foreach(path ${zip_entries})
  string(REGEX MATCHALL "[^/]+/" parts "${path}")
  set(prefix "")
  foreach(part ${parts})
    string(APPEND prefix "${part}")
    string(REGEX REPLACE "/$" "" folder "${prefix}")
    if(NOT folder IN_LIST zip_names)
      list(APPEND zip_names "${folder}")
    endif()
  endforeach()
  list(APPEND zip_names "${path}")
endforeach()
file(GLOB_RECURSE tree_entries LIST_DIRECTORIES true "${tree}/*")
execute_process(COMMAND touch -d "@${epoch}" ${tree_entries} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("cannot set the times of the FreeDOS tree")
endif()
execute_process(
  COMMAND "${ZIP}" -q -X -k -9 "${freedos_zip}" ${zip_names}
  WORKING_DIRECTORY "${tree}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("zip failed making ${freedos_zip}")
endif()

message(STATUS "Made ${zip_file}, ${img_file} and ${freedos_zip}")
