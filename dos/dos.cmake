# What MIXLOAD.COM (dos/com/com.cmake) and MIXCHECK.EXE
# (mixcheck/dos/dos.cmake) share: the machine's g++ in 16-bit freestanding
# mode against the runtime in dos/. Each build includes this file and then
# states its own optimisation, link-time optimisation and include folder;
# nothing here is changed by either, so the order they come in does not
# matter.

set(DOS_DIR ${CMAKE_SOURCE_DIR}/dos)

execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE DOS_GCC_INCLUDE
  OUTPUT_STRIP_TRAILING_WHITESPACE)

# The start-ups (.S) go through the same g++.
set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
enable_language(ASM)

# 386 code in 16-bit segments, no frame pointer, register arguments,
# byte-sized enums. Each program and its runtime are built alike, so the
# changed calling convention and enum size meet nothing else.
set(DOS_CPU_OPTIONS -m16 -march=i386)
set(DOS_FREESTANDING_OPTIONS
  -ffreestanding -fno-pie -fno-pic -fcf-protection=none
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fno-delete-null-pointer-checks -fomit-frame-pointer
  -mpreferred-stack-boundary=2 -malign-data=abi -mregparm=3 -fshort-enums
  -fno-tree-ch
  --param=min-pagesize=0
  -ffunction-sections -fdata-sections)
set(DOS_CXX_OPTIONS
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit)
set(DOS_LINK_OPTIONS
  -nostdlib -static -no-pie
  -Wl,--gc-sections
  -Wl,--build-id=none
  -Wl,--no-warn-rwx-segments)

# Only the program's own headers and gcc's freestanding ones: no C library.
function(dos_include_options variable folder)
  set(${variable} -nostdinc "SHELL:-isystem ${folder}" "SHELL:-isystem ${DOS_GCC_INCLUDE}"
      PARENT_SCOPE)
endfunction()
