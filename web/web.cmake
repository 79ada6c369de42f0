# build/dist/mixcheck.html, one of the packages: the checker's core
# compiled to WebAssembly by em++ (Debian's emscripten) and inlined, with
# the page's code and its editor (CodeMirror, bundled by esbuild from
# web/node_modules, which `npm ci` in web/ installs). With the packages off,
# or without em++, node or those packages, the page is skipped, and the
# configure step says why.

set(WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(WEB_WORK_DIR ${CMAKE_BINARY_DIR}/web)
set(WEB_PAGE ${CMAKE_BINARY_DIR}/dist/mixcheck.html)
set(WEB_PAGE_BUILT FALSE)
if(NOT MIXLOAD_PACKAGE)
  message(STATUS "mixcheck.html: skipped, as the packages are off (MIXLOAD_PACKAGE)")
  return()
endif()

find_program(WEB_EMXX em++)
find_program(WEB_NODE node)
set(WEB_MISSING "")
if(NOT WEB_EMXX)
  list(APPEND WEB_MISSING "em++ (Debian's emscripten)")
endif()
if(NOT WEB_NODE)
  list(APPEND WEB_MISSING "node")
endif()
foreach(package @codemirror/view @codemirror/state @codemirror/commands @codemirror/lint esbuild)
  if(NOT EXISTS ${WEB_DIR}/node_modules/${package}/package.json)
    list(APPEND WEB_MISSING "web/node_modules/${package} (run npm ci in web/)")
  endif()
endforeach()
if(WEB_MISSING)
  list(JOIN WEB_MISSING ", " missing)
  message(STATUS "mixcheck.html: skipped, as the page needs ${missing}; "
                 "scripts/install-deps installs them")
  return()
endif()
set(WEB_PAGE_BUILT TRUE)

# em++ runs node for its JavaScript passes; with a node that is not
# Debian's, it finds Debian's acorn only through NODE_PATH.
set(WEB_EMXX_RUN ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${WEB_EMXX})
set(WEB_CXX_FLAGS -std=c++17 -Oz -Wall -Wextra -fno-exceptions -fno-rtti
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
    -DMIXFILE_OBSERVE "-DMIXCHECK_VERSION=\"${PROJECT_VERSION}\"" -I${CMAKE_SOURCE_DIR})

# One object per source, the program's own with the route seam, as the
# host checker builds them.
set(WEB_SOURCES ${MIXCHECK_CORE_SOURCES} ${CMAKE_SOURCE_DIR}/mixcheck/host/names.cpp
    ${WEB_DIR}/wasm_api.cpp)
set(WEB_OBJECTS)
foreach(source ${WEB_SOURCES})
  file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
  string(REPLACE "/" "_" name ${name})
  set(object ${WEB_WORK_DIR}/obj/${name}.o)
  # The depfile names the object as ninja does, from the build folder.
  file(RELATIVE_PATH target ${CMAKE_BINARY_DIR} ${object})
  set(extra)
  if(source IN_LIST MIXCHECK_PROGRAM_SOURCES)
    set(extra -include ${MIXCHECK_SEAM})
  endif()
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_WORK_DIR}/obj
    COMMAND ${WEB_EMXX_RUN} ${WEB_CXX_FLAGS} ${extra} -MD -MF ${object}.d -MT ${target} -c ${source}
            -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "em++ ${name}"
    VERBATIM)
  list(APPEND WEB_OBJECTS ${object})
endforeach()

set(WEB_CORE_JS ${WEB_WORK_DIR}/mixcheck_core.js)
set(WEB_EXPORTS _input_buffer _input_size _out_text _out_length _check_bytes
    _check_all_routes _fix_bytes _fixed_bytes _fixed_size _explain_code)
list(JOIN WEB_EXPORTS "," exports)
add_custom_command(
  OUTPUT ${WEB_CORE_JS}
  COMMAND ${WEB_EMXX_RUN} -Oz ${WEB_OBJECTS} -o ${WEB_CORE_JS}
          -sSINGLE_FILE=1 -sMODULARIZE=1 -sEXPORT_NAME=mixcheck_core -sENVIRONMENT=web
          -sFILESYSTEM=0 -sMALLOC=emmalloc -sINITIAL_MEMORY=4194304 -sTOTAL_STACK=262144
          -sEXPORTED_FUNCTIONS=${exports} -sEXPORTED_RUNTIME_METHODS=ccall,HEAPU8
  DEPENDS ${WEB_OBJECTS}
  COMMENT "Linking the checker's core to WebAssembly"
  VERBATIM)

file(GLOB WEB_PAGE_SOURCES CONFIGURE_DEPENDS ${WEB_DIR}/src/*)
add_custom_command(
  OUTPUT ${WEB_PAGE}
  COMMAND ${WEB_NODE} ${WEB_DIR}/assemble.mjs ${WEB_CORE_JS} ${CMAKE_SOURCE_DIR}/examples
          ${PROJECT_VERSION} ${WEB_PAGE} ${WEB_WORK_DIR}/sizes.txt
  DEPENDS ${WEB_CORE_JS} ${WEB_PAGE_SOURCES} ${WEB_DIR}/assemble.mjs
          ${CMAKE_SOURCE_DIR}/examples/stereo.mix ${CMAKE_SOURCE_DIR}/examples/mono.mix
          ${CMAKE_SOURCE_DIR}/examples/dsp.mix ${WEB_DIR}/package-lock.json
  BYPRODUCTS ${WEB_WORK_DIR}/sizes.txt
  COMMENT "Making dist/mixcheck.html"
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${WEB_PAGE})
install(FILES ${WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/mixload)
