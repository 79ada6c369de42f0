# The DOS packages and the host install. With MIXLOAD_PACKAGE on (the
# default), the default build makes build/dist/MIXLDxyz.ZIP,
# build/dist/MIXLDxyz.IMG (xyz: the version's digits) and the FreeDOS
# package build/dist/freedos/MIXLOAD.ZIP with package.cmake. The man pages
# and the install rules need no packaging tool.

# The man pages carry the version and the package's name.
string(REPLACE "." "" DIST_DIGITS "${PROJECT_VERSION}")
set(DIST_NAME MIXLD${DIST_DIGITS})
set(DIST_MAN_PAGES ${CMAKE_BINARY_DIR}/doc/mixload.1 ${CMAKE_BINARY_DIR}/doc/mixcheck.1)
foreach(page ${DIST_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/doc/${name}.in ${page} @ONLY)
endforeach()

include(GNUInstallDirs)
install(TARGETS mixload mixcheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The DOS programs, side by side.
install(FILES ${DOS_COM} ${DOS_EXE} DESTINATION ${CMAKE_INSTALL_DATADIR}/mixload)
install(FILES ${DIST_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/examples/stereo.mix ${CMAKE_SOURCE_DIR}/examples/mono.mix
        ${CMAKE_SOURCE_DIR}/examples/dsp.mix DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The DOS manual with its version filled in, beside the README, the
# changes and the licence.
set(DIST_MANUAL ${CMAKE_BINARY_DIR}/doc/MIXLOAD.TXT)
configure_file(${CMAKE_SOURCE_DIR}/doc/mixload.txt ${DIST_MANUAL} @ONLY)
install(FILES ${DIST_MANUAL} ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(NOT MIXLOAD_PACKAGE)
  return()
endif()

# scripts/install-deps installs these (Debian's zip, mtools and git). git
# is needed in a git checkout only: an export of one (SOURCES.ZIP, a git
# archive) has the commit's date and id in dist/commit.txt.
find_program(DIST_ZIP_PROGRAM zip)
find_program(DIST_MFORMAT mformat)
find_program(DIST_MCOPY mcopy)
find_program(DIST_GIT git)
set(DIST_TOOLS DIST_ZIP_PROGRAM DIST_MFORMAT DIST_MCOPY)
if(EXISTS ${CMAKE_SOURCE_DIR}/.git)
  list(APPEND DIST_TOOLS DIST_GIT)
elseif(NOT DIST_GIT)
  set(DIST_GIT "")
endif()
foreach(var ${DIST_TOOLS})
  if(NOT ${var})
    message(FATAL_ERROR "${var}: not found; the DOS packages need zip, mtools and, in a git "
                        "checkout, git (or configure with -DMIXLOAD_PACKAGE=OFF)")
  endif()
endforeach()

# The LSM's Primary-site: where the package is published, when it is.
set(MIXLOAD_PRIMARY_SITE "none yet" CACHE STRING "Primary-site of the FreeDOS package's LSM")

set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(DIST_WORK_DIR ${CMAKE_BINARY_DIR}/dist.work)
set(DIST_EPOCH_FILE ${DIST_WORK_DIR}/epoch)
set(DIST_COMMIT_FILE ${DIST_WORK_DIR}/commit)
set(DIST_ZIP ${DIST_DIR}/${DIST_NAME}.ZIP)
set(DIST_IMG ${DIST_DIR}/${DIST_NAME}.IMG)
set(DIST_FREEDOS_ZIP ${DIST_DIR}/freedos/MIXLOAD.ZIP)
set(DIST_SOURCES
  ${CMAKE_SOURCE_DIR}/doc/mixload.txt
  ${CMAKE_SOURCE_DIR}/doc/file_id.diz
  ${CMAKE_SOURCE_DIR}/dist/mixload.lsm
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/examples/stereo.mix
  ${CMAKE_SOURCE_DIR}/examples/mono.mix
  ${CMAKE_SOURCE_DIR}/examples/dsp.mix)

# The floppy image's boot code (floppy_boot.s), as the bare bytes of the
# boot sector's code area.
set(DIST_BOOT ${DIST_WORK_DIR}/boot/floppy_boot.bin)
add_custom_command(
  OUTPUT ${DIST_BOOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_WORK_DIR}/boot
  COMMAND ${CMAKE_CXX_COMPILER} -m32 -c ${CMAKE_CURRENT_LIST_DIR}/floppy_boot.s
          -o ${DIST_WORK_DIR}/boot/floppy_boot.o
  COMMAND ${CMAKE_OBJCOPY} -O binary -j .text ${DIST_WORK_DIR}/boot/floppy_boot.o ${DIST_BOOT}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/floppy_boot.s
  COMMENT "Assembling the floppy image's boot code"
  VERBATIM)

# The packaging step's arguments, less its output and work folders, which
# the reproducibility test chooses itself.
set(DIST_PACKAGE_ARGS
  -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
  -DCOM=${DOS_COM}
  -DEXE=${DOS_EXE}
  -DBOOT=${DIST_BOOT}
  -DVERSION=${PROJECT_VERSION}
  -DDESCRIPTION=${PROJECT_DESCRIPTION}
  -DPRIMARY_SITE=${MIXLOAD_PRIMARY_SITE}
  -DEPOCH_FILE=${DIST_EPOCH_FILE}
  -DZIP=${DIST_ZIP_PROGRAM}
  -DMFORMAT=${DIST_MFORMAT}
  -DMCOPY=${DIST_MCOPY}
  -DGIT=${DIST_GIT}
  -DBINARY_DIR=${CMAKE_BINARY_DIR})
set(DIST_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/package.cmake)

# Runs on every build; the file changes, and the packages are remade, only
# when the timestamp or the commit does.
add_custom_target(dist_epoch
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DGIT=${DIST_GIT}
          -DOUT=${DIST_EPOCH_FILE} -DCOMMIT_OUT=${DIST_COMMIT_FILE}
          -P ${CMAKE_CURRENT_LIST_DIR}/epoch.cmake
  BYPRODUCTS ${DIST_EPOCH_FILE} ${DIST_COMMIT_FILE}
  COMMENT "Package timestamp"
  VERBATIM)

add_custom_command(
  OUTPUT ${DIST_ZIP} ${DIST_IMG} ${DIST_FREEDOS_ZIP}
  COMMAND ${CMAKE_COMMAND} ${DIST_PACKAGE_ARGS} -DOUT_DIR=${DIST_DIR}
          -DWORK_DIR=${DIST_WORK_DIR} -P ${DIST_PACKAGE_SCRIPT}
  DEPENDS ${DOS_COM} mixload_com ${DOS_EXE} mixcheck_exe dist_epoch ${DIST_EPOCH_FILE} ${DIST_COMMIT_FILE}
          ${DIST_BOOT} ${DIST_SOURCES}
          ${DIST_PACKAGE_SCRIPT}
  COMMENT "Making ${DIST_NAME}.ZIP, ${DIST_NAME}.IMG and freedos/MIXLOAD.ZIP"
  VERBATIM)
add_custom_target(dist ALL DEPENDS ${DIST_ZIP} ${DIST_IMG} ${DIST_FREEDOS_ZIP})

install(FILES ${DIST_ZIP} ${DIST_IMG} DESTINATION ${CMAKE_INSTALL_DATADIR}/mixload)
install(FILES ${DIST_FREEDOS_ZIP} DESTINATION ${CMAKE_INSTALL_DATADIR}/mixload/freedos)
