# The libFuzzer fuzzers (tests/, tests/fuzz/, mixcheck/) are built with
# clang++ outside the g++ targets: each source becomes an object by its own
# command, since a fuzzer builds some sources with flags of their own (a
# seam forced in, no coverage for the emulator), and each fuzzer is linked
# by clang++ from its objects.

find_program(CLANGXX clang++)
if(NOT CLANGXX)
  message(SEND_ERROR "clang++ is needed for the fuzzers")
endif()
# The functions below keep this setting, which they have when defined.
if(POLICY CMP0116)
  cmake_policy(SET CMP0116 NEW)   # depfile paths as the compiler writes them
endif()

# Coverage with ASan and UBSan, for an object and for the link.
set(FUZZ_COVERED -fsanitize=fuzzer-no-link,address,undefined)
set(FUZZ_LINK -fsanitize=fuzzer,address,undefined)

# clang_object(OBJECT SOURCE FLAGS...): compiles SOURCE into OBJECT (an
# absolute path) with FLAGS; the headers it reads go to OBJECT.d, so a
# change to one rebuilds it.
function(clang_object object source)
  get_filename_component(source ${source} ABSOLUTE)
  get_filename_component(folder ${object} DIRECTORY)
  file(RELATIVE_PATH name ${CMAKE_BINARY_DIR} ${object})
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CLANGXX} -std=c++17 -g -O1 -Wall -Wextra -fno-sanitize-recover=all
            -I${CMAKE_SOURCE_DIR} ${ARGN} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "clang: ${name}"
    VERBATIM)
endfunction()

# clang_objects(VAR [PREFIX PREFIX] SOURCES SOURCE... [FLAGS FLAG...]): one
# object per source, clang/PREFIXNAME.o in this folder's build folder, each
# with FLAGS; appends them to VAR. One call per set of flags.
function(clang_objects var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "SOURCES;FLAGS")
  set(objects ${${var}})
  foreach(source ${arg_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/clang/${arg_PREFIX}${name}.o)
    clang_object(${object} ${source} ${arg_FLAGS})
    list(APPEND objects ${object})
  endforeach()
  set(${var} ${objects} PARENT_SCOPE)
endfunction()

# clang_fuzzer(OUTPUT FLAGS FLAG... INPUTS FILE... [DEPENDS FILE...]
# [COMMENT TEXT]): links OUTPUT (in this folder's build folder) from the
# objects and libraries in INPUTS, again when one of them changes. DEPENDS
# names files the fuzzer reads when it runs (a DOS program), so that
# building the fuzzer alone brings them up to date too.
function(clang_fuzzer output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMMENT" "FLAGS;INPUTS;DEPENDS")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CLANGXX} ${arg_FLAGS} ${arg_INPUTS} -o ${output}
    DEPENDS ${arg_INPUTS} ${arg_DEPENDS}
    COMMENT "${arg_COMMENT}"
    VERBATIM)
endfunction()
