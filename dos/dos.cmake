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

set(DOS_CODE_OPTIONS
  -m16 -march=i386 -Os
  -ffreestanding -fno-pie -fno-pic -fcf-protection=none
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fno-delete-null-pointer-checks
  -mpreferred-stack-boundary=2 -mregparm=3
  --param=min-pagesize=0
  -ffunction-sections -fdata-sections
  -nostdinc -isystem ${DOS_DIR}/include -isystem ${DOS_GCC_INCLUDE})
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
  ${DOS_CODE_OPTIONS}
  $<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_OPTIONS} ${WARNINGS}>)
# Keeps gcc from turning the loops in memcpy and friends into calls to
# memcpy and friends.
set_source_files_properties(dos/string.cpp PROPERTIES
  COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
target_link_options(mixload_dos PRIVATE
  -m16 -nostdlib -static -no-pie
  -Wl,-T,${DOS_DIR}/mixload.ld
  -Wl,--gc-sections
  -Wl,--build-id=none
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
