# The DOS package and the host install. The default build makes
# build/dist/MIXLDxyz.ZIP and build/dist/MIXLDxyz.IMG (xyz: the version's
# digits) with package.cmake, and the man pages from doc/.

# scripts/install-deps installs these (Debian's zip, mtools and git).
find_program(DIST_ZIP_PROGRAM zip)
find_program(DIST_MFORMAT mformat)
find_program(DIST_MCOPY mcopy)
find_program(DIST_GIT git)
foreach(var DIST_ZIP_PROGRAM DIST_MFORMAT DIST_MCOPY DIST_GIT)
  if(NOT ${var})
    message(FATAL_ERROR "${var}: not found; the DOS package needs zip, mtools and git")
  endif()
endforeach()

string(REPLACE "." "" DIST_DIGITS "${PROJECT_VERSION}")
set(DIST_NAME MIXLD${DIST_DIGITS})
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(DIST_WORK_DIR ${CMAKE_BINARY_DIR}/dist.work)
set(DIST_EPOCH_FILE ${DIST_WORK_DIR}/epoch)
set(DIST_ZIP ${DIST_DIR}/${DIST_NAME}.ZIP)
set(DIST_IMG ${DIST_DIR}/${DIST_NAME}.IMG)
set(DIST_SOURCES
  ${CMAKE_SOURCE_DIR}/doc/mixload.txt
  ${CMAKE_SOURCE_DIR}/doc/file_id.diz
  ${CMAKE_SOURCE_DIR}/examples/stereo.mix
  ${CMAKE_SOURCE_DIR}/examples/mono.mix)

# The packaging step's arguments, less its output and work folders, which
# the reproducibility test chooses itself.
set(DIST_PACKAGE_ARGS
  -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
  -DCOM=${DOS_COM}
  -DVERSION=${PROJECT_VERSION}
  -DEPOCH_FILE=${DIST_EPOCH_FILE}
  -DZIP=${DIST_ZIP_PROGRAM}
  -DMFORMAT=${DIST_MFORMAT}
  -DMCOPY=${DIST_MCOPY})
set(DIST_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/package.cmake)

# Runs on every build; the file changes, and the package is remade, only
# when the timestamp does.
add_custom_target(dist_epoch
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DGIT=${DIST_GIT}
          -DOUT=${DIST_EPOCH_FILE} -P ${CMAKE_CURRENT_LIST_DIR}/epoch.cmake
  BYPRODUCTS ${DIST_EPOCH_FILE}
  COMMENT "Package timestamp"
  VERBATIM)

add_custom_command(
  OUTPUT ${DIST_ZIP} ${DIST_IMG}
  COMMAND ${CMAKE_COMMAND} ${DIST_PACKAGE_ARGS} -DOUT_DIR=${DIST_DIR}
          -DWORK_DIR=${DIST_WORK_DIR} -P ${DIST_PACKAGE_SCRIPT}
  DEPENDS ${DOS_COM} mixload_com dist_epoch ${DIST_EPOCH_FILE} ${DIST_SOURCES}
          ${DIST_PACKAGE_SCRIPT}
  COMMENT "Making ${DIST_NAME}.ZIP and ${DIST_NAME}.IMG"
  VERBATIM)
add_custom_target(dist ALL DEPENDS ${DIST_ZIP} ${DIST_IMG})

# The man pages carry the version and the package's name.
set(DIST_MAN_PAGES ${CMAKE_BINARY_DIR}/doc/mixload.1 ${CMAKE_BINARY_DIR}/doc/mixcheck.1)
foreach(page ${DIST_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/doc/${name}.in ${page} @ONLY)
endforeach()

include(GNUInstallDirs)
install(TARGETS mixload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET mixcheck)
  install(TARGETS mixcheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${DOS_COM} ${DIST_ZIP} ${DIST_IMG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mixload)
install(FILES ${DIST_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/examples/stereo.mix ${CMAKE_SOURCE_DIR}/examples/mono.mix
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
