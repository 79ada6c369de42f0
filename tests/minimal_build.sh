#!/bin/sh
# A user's build needs only a compiler: configures a second tree with the
# tests and the packages off, under a PATH that holds nothing but CMake,
# the build program, g++ and the assembler and linker it calls, so that no test,
# emulator or packaging tool can be found. Then builds it, installs it,
# and checks that the installed programs run, link no sanitizer runtime,
# and that its MIXLOAD.COM and MIXCHECK.EXE are the main build's.
#
# usage: minimal_build.sh SOURCE_DIR CMAKE GENERATOR MAKE_PROGRAM CXX READELF NM
#                         MIXLOAD.COM VERSION MIXCHECK.EXE

set -u
. "$(dirname "$0")/lib.sh"
source_dir=$1 cmake=$2 generator=$3 make_program=$4 cxx=$5 readelf=$6 nm=$7 com=$8
version=$9 exe=${10}

make_work
mkdir "$work/bin"
for tool in "$cmake" "$make_program" "$cxx" "$(command -v as)" "$(command -v ld)"; do
    ln -s "$tool" "$work/bin/$(basename "$tool")" || exit 1
done

run() {
    env -i HOME="$work" PATH="$work/bin" "$@" >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail_now "$*"; }
}
run cmake -S "$source_dir" -B "$work/build" -G "$generator" -DBUILD_TESTING=OFF \
    -DMIXLOAD_PACKAGE=OFF
started=$(date +%s)
run cmake --build "$work/build"
echo "built in $(($(date +%s) - started)) s"
run cmake --install "$work/build" --prefix "$work/prefix"

# Nothing was looked for that only the tests or the packages need.
found=$(grep -Ei '^[A-Z_]+(:[A-Z]+)?=.*(gtest|unicorn|clang|dosbox|qemu|bochs|mformat|mcopy|zip|git)' \
        "$work/build/CMakeCache.txt")
[ -z "$found" ] || fail "the build looked for test or packaging tools: $found"

expected="bin/mixcheck
bin/mixload
share/doc/mixload/CHANGELOG.md
share/doc/mixload/LICENSE
share/doc/mixload/MIXLOAD.TXT
share/doc/mixload/README.md
share/doc/mixload/examples/dsp.mix
share/doc/mixload/examples/mono.mix
share/doc/mixload/examples/stereo.mix
share/man/man1/mixcheck.1
share/man/man1/mixload.1
share/mixload/MIXCHECK.EXE
share/mixload/MIXLOAD.COM"
installed=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed
expected:
$expected"
cmp -s "$com" "$work/prefix/share/mixload/MIXLOAD.COM" ||
    fail "its MIXLOAD.COM is not the main build's $com"
cmp -s "$exe" "$work/prefix/share/mixload/MIXCHECK.EXE" ||
    fail "its MIXCHECK.EXE is not the main build's $exe"

for tool in mixload mixcheck; do
    program=$work/prefix/bin/$tool
    if "$readelf" -d "$program" | grep -Ei 'NEEDED.*san'; then
        fail "bin/$tool links a sanitizer runtime"
    fi
    if "$nm" "$program" 2>/dev/null | grep -Eq '__(asan|ubsan|tsan|msan)_'; then
        fail "bin/$tool holds sanitizer code"
    fi
done

[ "$("$work/prefix/bin/mixcheck" --version)" = "mixcheck $version" ] ||
    fail "bin/mixcheck --version printed '$("$work/prefix/bin/mixcheck" --version)'"
(cd "$work/prefix/share/doc/mixload/examples" &&
    MIXLOAD_CARD=dsp "$work/prefix/bin/mixload" stereo) >"$work/out"
status=$?
[ $status -eq 0 ] || fail "bin/mixload stereo on a DSP card: status $status"
[ "$(wc -l <"$work/out")" -eq 14 ] && [ "$(tail -n 1 "$work/out")" = "MASTERR 200" ] ||
    fail "bin/mixload stereo printed: $(cat "$work/out")"
"$work/prefix/bin/mixcheck" --route register "$work/prefix/share/doc/mixload/examples/stereo.mix" \
    >"$work/check" 2>&1
status=$?
[ $status -eq 0 ] || { cat "$work/check" >&2; fail "bin/mixcheck on stereo.mix: status $status"; }

[ $failures -eq 0 ] || exit 1
echo "a build with only a compiler: built, installed, runs, no sanitizer"
