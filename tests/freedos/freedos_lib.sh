# Shared by the FreeDOS runs; sourced, not run.

# freedos_start BOOT_IMG: what each FreeDOS test does first. Without an
# image the test is skipped (status 77, which CTest reports as skipped);
# an image that is named but missing fails it (through the test's fail).
# Then work is a fresh folder, removed at exit, and mtools' home.
freedos_start() {
    if [ -z "$1" ]; then
        echo "SKIP: no FreeDOS boot floppy; configure with -DMIXLOAD_FREEDOS_IMAGE=PATH (scripts/test uses ../shared/freedos/FD144.IMG)"
        exit 77
    fi
    [ -f "$1" ] || fail "MIXLOAD_FREEDOS_IMAGE is $1, which does not exist"
    work=$(mktemp -d) || fail "no temp folder"
    trap 'rm -rf "$work"' EXIT
    export MTOOLS_SKIP_CHECK=1 HOME="$work"
}

# errorlevel_tree LEAF: batch lines that find the ERRORLEVEL (0 to 255) by
# halves, IF ERRORLEVEL N being true for N and above, so a run takes 8
# tests and no more than 8 jumps; then the lines that the shell function
# LEAF prints for that level N (LEAF is called as "LEAF N"). A LEAF's
# lines must end the batch or jump away. Labels are QX and the range's
# hex bounds, within the 8 letters DOS compares.
errorlevel_tree() {
    _errorlevel_range "$1" 0 255
}

_errorlevel_range() {  # LEAF LO HI
    if [ "$2" -eq "$3" ]; then
        "$1" "$2"
        return
    fi
    # Positional parameters are the call's own, so mid is worked out again
    # after the first half's recursion has overwritten it.
    mid=$((($2 + $3 + 1) / 2))
    printf 'if errorlevel %d goto QX%02X%02X\r\n' $mid $mid "$3"
    _errorlevel_range "$1" "$2" $((mid - 1))
    mid=$((($2 + $3 + 1) / 2))
    printf ':QX%02X%02X\r\n' $mid "$3"
    _errorlevel_range "$1" $mid "$3"
}

# assemble_com SOURCE.s OUT.COM: a flat .COM, loaded at 0x100.
assemble_com() {
    "${AS:-as}" --32 -o "$2.o" "$1" &&
        "${LD:-ld}" -m elf_i386 -z noexecstack -Ttext=0x100 -e _start -o "$2.elf" "$2.o" &&
        "${OBJCOPY:-objcopy}" -O binary -j .text "$2.elf" "$2" &&
        rm -f "$2.o" "$2.elf"
}
