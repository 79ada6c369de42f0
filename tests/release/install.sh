#!/bin/sh
# Installs the build into a fresh prefix and checks what lands where (the
# docs in share/doc/mixload as their sources say), then
# runs the installed tools on the installed examples: mixcheck must find
# the stereo example clean on both routes, with the remark that a card
# without the chip takes MASTERL as channel 12, and mixload on a DSP card must echo its 14 levels.
#
# usage: install.sh CMAKE BUILD_DIR NAME SOURCE_DIR VERSION

set -u
. "$(dirname "$0")/../lib.sh"
cmake=$1 build=$2 name=$3 source=$4 version=$5

make_work
prefix=$work
unset DESTDIR
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1
status=$?
[ $status -eq 0 ] || cat "$prefix.log" >&2
rm -f "$prefix.log"
[ $status -eq 0 ] || fail_now "cmake --install (status $status)"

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
share/mixload/$name.IMG
share/mixload/$name.ZIP
share/mixload/MIXLOAD.COM
share/mixload/freedos/MIXLOAD.ZIP"
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed
expected:
$expected"

for pair in MIXLOAD.COM:MIXLOAD.COM MIXCHECK.EXE:MIXCHECK.EXE dist/$name.ZIP:$name.ZIP dist/$name.IMG:$name.IMG \
            dist/freedos/MIXLOAD.ZIP:freedos/MIXLOAD.ZIP; do
    cmp -s "$build/${pair%:*}" "$prefix/share/mixload/${pair#*:}" ||
        fail "share/mixload/${pair#*:} is not $build/${pair%:*}"
done
# The docs: the README, the changes and the licence as they are, and the
# DOS manual with its version filled in and nothing else changed.
docs=$prefix/share/doc/mixload
for pair in README.md:README.md CHANGELOG.md:CHANGELOG.md LICENSE:LICENSE; do
    cmp -s "$source/${pair%:*}" "$docs/${pair#*:}" ||
        fail "share/doc/mixload/${pair#*:} is not the source's ${pair%:*}"
done
sed "s/@PROJECT_VERSION@/$version/g" "$source/doc/mixload.txt" >"$prefix/manual.expected"
cmp -s "$prefix/manual.expected" "$docs/MIXLOAD.TXT" ||
    fail "share/doc/mixload/MIXLOAD.TXT is not doc/mixload.txt with version $version"
grep -q "^MIXLOAD $version: " "$docs/MIXLOAD.TXT" ||
    fail "share/doc/mixload/MIXLOAD.TXT does not open with MIXLOAD $version"
for tool in mixcheck mixload; do
    [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is not executable"
done

examples=$prefix/share/doc/mixload/examples
cd "$examples" || exit 1

"$prefix/bin/mixcheck" --route register --verbose stereo.mix >"$prefix/register.out" 2>&1
status=$?
[ $status -eq 0 ] || fail "installed mixcheck --route register stereo.mix: status $status, expected 0"
# With --verbose, one line for each of the 14 entries, none of them a
# warning or an error.
entries=$(grep -c '^stereo\.mix:[0-9][0-9]*:1: ' "$prefix/register.out")
[ "$entries" -eq 14 ] || fail "installed mixcheck explained $entries entries of stereo.mix, not 14"
if grep -q 'warning:\|error:' "$prefix/register.out"; then
    fail "installed mixcheck warns on stereo.mix on the register-port route"
fi

"$prefix/bin/mixcheck" stereo.mix >"$prefix/both.out" 2>&1
status=$?
[ $status -eq 0 ] || fail "installed mixcheck stereo.mix: status $status, expected 0 (a remark only)"
grep -q "^stereo\.mix:13:1: remark: .*\[MX120\]\$" "$prefix/both.out" ||
    fail "installed mixcheck does not remark that MASTERL is channel 12 on the DSP route"

MIXLOAD_CARD=dsp "$prefix/bin/mixload" stereo >"$prefix/mixload.out"
status=$?
[ $status -eq 0 ] || fail "installed mixload stereo on a DSP card: status $status"
printf '%s\n' 'FML 18' 'FMR 18' 'DACL 20' 'DACR 20' 'MICL 0' 'MICR 0' 'SPK 0' \
    'AUXL 12' 'AUXR 12' 'CDROML 16' 'CDROMR 16' 'MASTERL 200' 'MASTERR 200' \
    'MASTERR 200' >"$prefix/mixload.expected"
cmp -s "$prefix/mixload.expected" "$prefix/mixload.out" ||
    fail "installed mixload printed: $(cat "$prefix/mixload.out")"
# MIXLOAD_TRACE=- puts the port trace on standard error, the echo lines
# staying on standard output.
MIXLOAD_CARD=register MIXLOAD_TRACE=- "$prefix/bin/mixload" stereo >"$prefix/trace.out" 2>"$prefix/trace.err"
[ ! -s "$prefix/trace.out" ] && [ "$(head -n 3 "$prefix/trace.err" | tr '\n' ' ')" = "out 22f 80 delay 199 in 22f cc " ] ||
    fail "installed MIXLOAD_TRACE=- mixload stereo: no trace on standard error"

cd / && [ $failures -eq 0 ] || exit 1
echo "install: every file in place; the installed tools work on the installed examples"
