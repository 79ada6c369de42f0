# Prints what MIXCHECK.EXE is made of: the file's size, and from the linked
# program's symbols the code, the data in the file (.rodata, .data), the
# .bss and the stack in the data segment, and the far area after it.
file(SIZE ${FILE} size)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols)
foreach(name __text_end __data_end __bss_start __bss_end __stack_top __far_size)
  string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${name}\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "${ELF}: no symbol ${name}")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR bss "${__bss_end} - ${__bss_start}")
math(EXPR stack "${__stack_top} - ${__bss_end}")
message(STATUS "${FILE}: ${size} bytes: code ${__text_end}, data ${__data_end} in the file"
               " and ${bss} of .bss, stack ${stack} (data segment ${__stack_top} of 65536),"
               " far area ${__far_size}")
