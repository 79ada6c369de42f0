#!/bin/sh
# README's first command, scripts/example, needs only CMake, g++ and a build
# program. In a copy of the source tree, it runs under a PATH holding
# nothing but cmake, ninja, g++ and the assembler and linker g++ calls:
# it must end with status 0, keep the port trace of the register-port
# card's example run (the golden case register_stereo_example.case) in
# build-example/trace.txt, print each of its lines with what it means
# (below, exactly), and build build-example/mixload alone, with the tests
# and the packages off. Then again with make in place of ninja, where make is
# installed (MAKE empty: it is not). Then with neither:
# it must say that a build program is missing and build nothing, since
# without apt-get it cannot install one. The milliseconds each run took
# are printed.
#
# usage: example_build.sh SOURCE_DIR CMAKE NINJA CXX MAKE GOLDEN_CASE

set -u
. "$(dirname "$0")/lib.sh"
source_dir=$1 cmake=$2 ninja=$3 cxx=$4 make=$5 golden_case=$6

make_work
sed -n '/^--- trace$/,$p' "$golden_case" | sed 1d >"$work/trace.expected"
[ -s "$work/trace.expected" ] || fail_now "no trace in $golden_case"
# The trace in words: the chip's byte is the level (high four bits) and
# the register (low four), as STEREO.MIX's levels scale to the chip's.
cat >"$work/words.expected" <<'EOF'
--- what the card got, from the port trace (build-example/trace.txt):
out 22f 80     probe: MIXLOAD asks for the register-port chip at port 22f
delay 199      a wait of 199 passes
in 22f cc      the chip answers: the levels go to it, one byte each
out 22f 16     mode: stereo
out 22f 64     FM left: level 6 of 7
out 22f 6c     FM right: level 6 of 7
out 22f 63     DAC left: level 6 of 7
out 22f 6b     DAC right: level 6 of 7
out 22f 00     MIC left: level 0 of 7
out 22f 08     MIC right: level 0 of 7
out 22f 42     AUX left: level 4 of 7
out 22f 4a     AUX right: level 4 of 7
out 22f 51     CD-ROM left: level 5 of 7
out 22f 59     CD-ROM right: level 5 of 7
out 22f 65     master left: level 6 of 7
out 22f 6d     master right: level 6 of 7
--- exit status 0
EOF

# bin FOLDER TOOL...: a PATH folder holding those tools, by their names.
bin() {
    folder=$work/$1
    shift
    mkdir "$folder"
    ln -s "$cmake" "$folder/cmake" && ln -s "$cxx" "$folder/g++" &&
        ln -s "$(command -v as)" "$folder/as" && ln -s "$(command -v ld)" "$folder/ld" || exit 1
    for tool in "$@"; do
        ln -s "$tool" "$folder/$(basename "$tool")" || exit 1
    done
}
bin with_ninja "$ninja"
[ -z "$make" ] || bin with_make "$make"
bin with_neither

# example NAME BIN: scripts/example in a fresh copy, $work/NAME, under
# PATH=BIN alone; its status in $status, its output in NAME.out and NAME.err.
example() {
    copy=$work/$1
    mkdir "$copy"
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf - ||
        exit 1
    started=$(date +%s%N)
    status=0
    (cd "$copy" && env -i HOME="$work" PATH="$work/$2" /bin/sh scripts/example) \
        >"$work/$1.out" 2>"$work/$1.err" || status=$?
    echo "$1: status $status in $((($(date +%s%N) - started) / 1000000)) ms"
}

# check NAME: the run of NAME printed the trace and built mixload alone.
check() {
    copy=$work/$1
    if [ "$status" -ne 0 ]; then
        cat "$work/$1.out" "$work/$1.err" >&2
        fail "$1: scripts/example ended with status $status"
        return
    fi
    cmp -s "$work/trace.expected" "$copy/build-example/trace.txt" ||
        fail "$1: build-example/trace.txt is not the trace of $golden_case"
    sed -n '/^--- what the card got/,$p' "$work/$1.out" >"$work/$1.words"
    cmp -s "$work/words.expected" "$work/$1.words" ||
        fail "$1: stdout does not end with the trace in words: $(diff "$work/words.expected" "$work/$1.words")"
    cache=$copy/build-example/CMakeCache.txt
    grep -qx 'BUILD_TESTING:BOOL=OFF' "$cache" && grep -qx 'MIXLOAD_PACKAGE:BOOL=OFF' "$cache" ||
        fail "$1: build-example is not configured with BUILD_TESTING and MIXLOAD_PACKAGE off"
    [ -x "$copy/build-example/mixload" ] || fail "$1: no build-example/mixload"
    for other in MIXLOAD.COM MIXLOAD.elf mixcheck; do
        [ ! -e "$copy/build-example/$other" ] || fail "$1: it built $other too"
    done
    [ ! -e "$copy/build" ] || fail "$1: it made build/ as well"
}

example ninja with_ninja
check ninja
grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$work/ninja/build-example/CMakeCache.txt" ||
    fail "ninja: build-example is not a Ninja build"
if [ -n "$make" ]; then
    example make with_make
    check make
    grep -qx 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles' "$work/make/build-example/CMakeCache.txt" ||
        fail "make: build-example is not a Makefile build"
else
    echo "make: not installed here, so not tried"
fi

example neither with_neither
[ "$status" -ne 0 ] || fail "neither: with no build program it ended with status 0"
grep -qx 'scripts/example needs cmake, g++ and ninja or make; not found: ninja or make' \
    "$work/neither.err" ||
    fail "neither: it did not say what is missing: $(cat "$work/neither.err")"
[ ! -e "$work/neither/build-example" ] || fail "neither: it configured build-example anyway"

[ $failures -eq 0 ] || exit 1
echo "scripts/example: built mixload alone and ran it with only cmake, g++ and ninja or make"
