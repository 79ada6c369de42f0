# build/MIXCHECK.EXE: the checker's core with the DOS front end in
# mixcheck/dos, built like MIXLOAD.COM (the machine's g++ in -m16
# freestanding mode, see dos/dos.cmake) against the DOS runtime in dos/.
# The core's code and data do not fit one 64 KiB segment, so it is a
# small-model .EXE: code in one segment, data and stack in another, with
# the MZ header made by dos/mixcheck.ld. Each function's stack frame comes
# from -fstack-usage and the call graph from -fcallgraph-info; the build
# fails if the deepest chain of calls outgrows the stack.

set(DOS_EXE ${CMAKE_BINARY_DIR}/MIXCHECK.EXE)
set(DOS_EXE ${DOS_EXE} PARENT_SCOPE)    # for the packages
set(DOS_EXE_LD ${DOS_DIR}/mixcheck.ld)
# The stack, at the top of the data segment, and what is kept of it for
# the interrupts and DOS calls that run on it.
set(DOS_EXE_STACK 0x2000)
set(DOS_EXE_STACK_MARGIN 512)
# The functions the program calls through pointers: the core's writers and
# the screen's that wrap them, exit, --fix's emit, the reader's observer.
set(DOS_EXE_INDIRECT
  write_stdout,write_stderr,screen_stdout,screen_stderr,end_program,keep,observe_token_start,observe_word,observe_number,observe_read_begin,observe_read_end,observe_compare)

# The core's records go to the front end's far area, not core/arena.cpp.
set(MIXCHECK_DOS_CORE_SOURCES ${MIXCHECK_CORE_SOURCES})
list(REMOVE_ITEM MIXCHECK_DOS_CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/arena.cpp)
add_executable(mixcheck_dos
  ${MIXCHECK_DOS_CORE_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/arena.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dos/fix.cpp
  ${DOS_DIR}/exe_crt0.S
  ${DOS_DIR}/exe_start.cpp
  ${DOS_DIR}/handlers.S
  ${DOS_DIR}/setjmp.S
  ${DOS_DIR}/format.cpp
  ${DOS_DIR}/strings.cpp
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
list(REMOVE_ITEM DOS_CODE_OPTIONS -flto)
set(MIXCHECK_DOS_INCLUDE_OPTIONS
  -nostdinc
  "SHELL:-isystem ${DOS_DIR}/check_include"
  "SHELL:-isystem ${DOS_GCC_INCLUDE}")
target_compile_options(mixcheck_dos PRIVATE
  ${DOS_CODE_OPTIONS} ${MIXCHECK_DOS_INCLUDE_OPTIONS}
  $<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_OPTIONS} ${WARNINGS} -fstack-usage -fcallgraph-info=su -fconserve-stack>)
set_source_files_properties(${DOS_DIR}/string.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns")
target_link_options(mixcheck_dos PRIVATE
  ${DOS_CODE_OPTIONS} ${WARNINGS}
  -nostdlib -static -no-pie
  -Wl,-T,${DOS_EXE_LD}
  -Wl,--defsym=STACK_SIZE=${DOS_EXE_STACK}
  -Wl,--gc-sections
  -Wl,--build-id=none
  -Wl,--no-warn-rwx-segments
  -Wl,-Map,${CMAKE_BINARY_DIR}/MIXCHECK.map)

# A host tool, run at build time.
add_executable(stack_depth ${DOS_DIR}/stack_depth.cpp ${DOS_DIR}/call_graph.cpp)
target_compile_options(stack_depth PRIVATE ${WARNINGS})

add_custom_command(
  OUTPUT ${DOS_EXE}
  COMMAND $<TARGET_FILE:stack_depth> dos_exe_start ${DOS_EXE_STACK} ${DOS_EXE_STACK_MARGIN}
          --indirect ${DOS_EXE_INDIRECT} ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/mixcheck_dos.dir
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:mixcheck_dos> ${DOS_EXE}
  COMMAND ${CMAKE_COMMAND} -DFILE=${DOS_EXE} -DELF=$<TARGET_FILE:mixcheck_dos>
          -DNM=${CMAKE_NM} -P ${DOS_DIR}/exe_size.cmake
  DEPENDS mixcheck_dos stack_depth ${DOS_DIR}/exe_size.cmake
  COMMENT "Making MIXCHECK.EXE"
  VERBATIM)
add_custom_target(mixcheck_exe ALL DEPENDS ${DOS_EXE})
