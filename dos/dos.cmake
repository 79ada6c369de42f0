# build/MIXLOAD.COM: the same program sources, built with the host g++ in
# -m16 freestanding mode against the small runtime in dos/, linked at 0x100
# and turned into a flat binary. Only the DOS target gets these options.

set(DOS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DOS_COM ${CMAKE_BINARY_DIR}/MIXLOAD.COM)
set(DOS_COM_LIMIT 4096)

execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE DOS_GCC_INCLUDE
  OUTPUT_STRIP_TRAILING_WHITESPACE)

# crt0.S goes through the same g++.
set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
enable_language(ASM)

# Size first: -Oz with link-time optimisation, no frame pointer, register
# arguments, byte-sized enums. The program and runtime are all built alike,
# so the changed calling convention and enum size meet nothing else.
set(DOS_CODE_OPTIONS
  -m16 -march=i386 -Oz -flto
  -ffreestanding -fno-pie -fno-pic -fcf-protection=none
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fno-delete-null-pointer-checks -fomit-frame-pointer
  -mpreferred-stack-boundary=2 -malign-data=abi -mregparm=3 -fshort-enums
  -fno-tree-ch
  --param=min-pagesize=0
  -ffunction-sections -fdata-sections)
set(DOS_INCLUDE_OPTIONS
  -nostdinc
  "SHELL:-isystem ${DOS_DIR}/include"
  "SHELL:-isystem ${DOS_GCC_INCLUDE}")
set(DOS_CXX_OPTIONS
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit)

add_executable(mixload_dos
  ${MIXLOAD_SOURCES}
  ports/ports_x86.cpp
  dos/crt0.S
  dos/start.cpp
  dos/file.cpp
  dos/printf.cpp
  dos/exit.cpp
  dos/string.cpp)
set_target_properties(mixload_dos PROPERTIES
  OUTPUT_NAME MIXLOAD
  SUFFIX .elf
  LINK_DEPENDS ${DOS_DIR}/mixload.ld)
target_include_directories(mixload_dos PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(mixload_dos PRIVATE
  ${DOS_CODE_OPTIONS} ${DOS_INCLUDE_OPTIONS}
  $<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_OPTIONS} ${WARNINGS}>)
# Keeps gcc from turning the loops in memcpy and friends into calls to
# memcpy and friends, and keeps them out of link-time optimisation, which
# could drop them before its code generation emits calls to them.
set_source_files_properties(dos/string.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-lto")
# Code is generated at link time, so the link gets the code options too.
target_link_options(mixload_dos PRIVATE
  ${DOS_CODE_OPTIONS} ${WARNINGS}
  -nostdlib -static -no-pie
  -Wl,-T,${DOS_DIR}/mixload.ld
  -Wl,--gc-sections
  -Wl,--build-id=none
  -Wl,--no-warn-rwx-segments
  -Wl,-Map,${CMAKE_BINARY_DIR}/MIXLOAD.map)

add_custom_command(
  OUTPUT ${DOS_COM}
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:mixload_dos> ${DOS_COM}
  COMMAND ${CMAKE_COMMAND} -DFILE=${DOS_COM} -DLIMIT=${DOS_COM_LIMIT}
          -P ${DOS_DIR}/check_size.cmake
  DEPENDS mixload_dos ${DOS_DIR}/check_size.cmake
  COMMENT "Making MIXLOAD.COM"
  VERBATIM)
add_custom_target(mixload_com ALL DEPENDS ${DOS_COM})
