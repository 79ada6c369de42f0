# build/MIXLOAD.COM: the same program sources, built with the host g++ in
# -m16 freestanding mode (dos/dos.cmake) against the runtime in dos/ and
# dos/com/, linked at 0x100 and turned into a flat binary. Size first: -Oz
# with link-time optimisation.

include(${CMAKE_SOURCE_DIR}/dos/dos.cmake)

set(DOS_COM ${CMAKE_BINARY_DIR}/MIXLOAD.COM)
set(DOS_COM_LIMIT 4096)
set(DOS_COM_DIR ${DOS_DIR}/com)
set(DOS_COM_CODE_OPTIONS ${DOS_CPU_OPTIONS} -Oz -flto ${DOS_FREESTANDING_OPTIONS})
dos_include_options(DOS_COM_INCLUDE_OPTIONS ${DOS_COM_DIR}/include)

add_executable(mixload_dos
  ${MIXLOAD_SOURCES}
  ports/ports_x86.cpp
  dos/com/crt0.S
  dos/com/start.cpp
  dos/args.cpp
  dos/com/file.cpp
  dos/com/printf.cpp
  dos/com/exit.cpp
  dos/string.cpp)
set_target_properties(mixload_dos PROPERTIES
  OUTPUT_NAME MIXLOAD
  SUFFIX .elf
  LINK_DEPENDS ${DOS_COM_DIR}/mixload.ld)
target_include_directories(mixload_dos PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(mixload_dos PRIVATE
  ${DOS_COM_CODE_OPTIONS} ${DOS_COM_INCLUDE_OPTIONS}
  $<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_OPTIONS} ${WARNINGS}>)
# Keeps gcc from turning the loops in memcpy and friends into calls to
# memcpy and friends, and keeps them out of link-time optimisation, which
# could drop them before its code generation emits calls to them.
set_source_files_properties(dos/string.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-lto")
# Code is generated at link time, so the link gets the code options too.
target_link_options(mixload_dos PRIVATE
  ${DOS_COM_CODE_OPTIONS} ${WARNINGS}
  ${DOS_LINK_OPTIONS}
  -Wl,-T,${DOS_COM_DIR}/mixload.ld
  -Wl,-Map,${CMAKE_BINARY_DIR}/MIXLOAD.map)

add_custom_command(
  OUTPUT ${DOS_COM}
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:mixload_dos> ${DOS_COM}
  COMMAND ${CMAKE_COMMAND} -DFILE=${DOS_COM} -DLIMIT=${DOS_COM_LIMIT}
          -P ${DOS_DIR}/tools/check_size.cmake
  DEPENDS mixload_dos ${DOS_DIR}/tools/check_size.cmake
  COMMENT "Making MIXLOAD.COM"
  VERBATIM)
add_custom_target(mixload_com ALL DEPENDS ${DOS_COM})
