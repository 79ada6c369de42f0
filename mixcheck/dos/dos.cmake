# build/MIXCHECK.EXE: the checker's core with the DOS front end in
# mixcheck/dos, built like MIXLOAD.COM (the machine's g++ in -m16
# freestanding mode, see dos/dos.cmake) against the DOS runtime in dos/
# and dos/exe/.
# The core's code and data do not fit one 64 KiB segment, so it is a
# small-model .EXE: code in one segment, data and stack in another, with
# the MZ header made by dos/exe/mixcheck.ld. Each function's stack frame comes
# from -fstack-usage and the call graph from -fcallgraph-info; the build
# fails if the deepest chain of calls outgrows the stack.

include(${CMAKE_SOURCE_DIR}/dos/dos.cmake)

set(DOS_EXE ${CMAKE_BINARY_DIR}/MIXCHECK.EXE)
set(DOS_EXE ${DOS_EXE} PARENT_SCOPE)    # for the packages
set(DOS_EXE_DIR ${DOS_DIR}/exe)
set(DOS_EXE_LD ${DOS_EXE_DIR}/mixcheck.ld)
# The stack, at the top of the data segment, and what is kept of it for
# the interrupts and DOS calls that run on it.
set(DOS_EXE_STACK 0x2000)
set(DOS_EXE_STACK_MARGIN 512)
# The functions the program calls through pointers: the core's writers and
# the screen's that wrap them, exit, --fix's emit, the reader's observer.
set(DOS_EXE_INDIRECT
  write_stdout,write_stderr,screen_stdout,screen_stderr,end_program,keep_within,observe_token_start,observe_word,observe_number,observe_read_begin,observe_read_end,observe_compare)

# The core's records and --fix's mended text go to the front end's far
# area, not core/arena.cpp and core/mended.cpp.
set(MIXCHECK_DOS_CORE_SOURCES ${MIXCHECK_CORE_SOURCES})
list(REMOVE_ITEM MIXCHECK_DOS_CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/arena.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/core/mended.cpp)
add_executable(mixcheck_dos
  ${MIXCHECK_DOS_CORE_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/arena.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/card_ports.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/safe_write.cpp
  ${DOS_EXE_DIR}/crt0.S
  ${DOS_EXE_DIR}/start.cpp
  ${DOS_DIR}/args.cpp
  ${DOS_EXE_DIR}/handlers.S
  ${DOS_EXE_DIR}/setjmp.S
  ${DOS_EXE_DIR}/format.cpp
  ${DOS_EXE_DIR}/strings.cpp
  ${DOS_DIR}/string.cpp
  ${DOS_DIR}/text_out.cpp)
set_target_properties(mixcheck_dos PROPERTIES
  OUTPUT_NAME MIXCHECK
  SUFFIX .elf
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS ${DOS_EXE_LD})
target_include_directories(mixcheck_dos PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(mixcheck_dos PRIVATE MIXFILE_OBSERVE MIXCHECK_FAR_TEXT
                           MIXCHECK_VERSION="${PROJECT_VERSION}")
# Without link-time optimisation, so that each object's stack frames and
# calls are known; -Oz and --gc-sections keep the code small.
set(DOS_EXE_CODE_OPTIONS ${DOS_CPU_OPTIONS} -Oz ${DOS_FREESTANDING_OPTIONS})
dos_include_options(DOS_EXE_INCLUDE_OPTIONS ${DOS_EXE_DIR}/include)
target_compile_options(mixcheck_dos PRIVATE
  ${DOS_EXE_CODE_OPTIONS} ${DOS_EXE_INCLUDE_OPTIONS}
  $<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_OPTIONS} ${WARNINGS} -fstack-usage -fcallgraph-info=su -fconserve-stack>)
set_source_files_properties(${DOS_DIR}/string.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns")
target_link_options(mixcheck_dos PRIVATE
  ${DOS_EXE_CODE_OPTIONS} ${WARNINGS}
  ${DOS_LINK_OPTIONS}
  -Wl,-T,${DOS_EXE_LD}
  -Wl,--defsym=STACK_SIZE=${DOS_EXE_STACK}
  -Wl,-Map,${CMAKE_BINARY_DIR}/MIXCHECK.map)

# A host tool, run at build time.
add_executable(stack_depth ${DOS_DIR}/tools/stack_depth.cpp ${DOS_DIR}/tools/call_graph.cpp)
target_compile_options(stack_depth PRIVATE ${WARNINGS})

add_custom_command(
  OUTPUT ${DOS_EXE}
  COMMAND $<TARGET_FILE:stack_depth> dos_exe_start ${DOS_EXE_STACK} ${DOS_EXE_STACK_MARGIN}
          --indirect ${DOS_EXE_INDIRECT} ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/mixcheck_dos.dir
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:mixcheck_dos> ${DOS_EXE}
  COMMAND ${CMAKE_COMMAND} -DFILE=${DOS_EXE} -DELF=$<TARGET_FILE:mixcheck_dos>
          -DNM=${CMAKE_NM} -P ${DOS_DIR}/tools/exe_size.cmake
  DEPENDS mixcheck_dos stack_depth ${DOS_DIR}/tools/exe_size.cmake
  COMMENT "Making MIXCHECK.EXE"
  VERBATIM)
add_custom_target(mixcheck_exe ALL DEPENDS ${DOS_EXE})
