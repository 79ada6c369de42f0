#!/bin/sh
# The page again from nothing, in a fresh build folder elsewhere, must be
# byte for byte the build's: nothing in it depends on the folder or the
# time of the build. Prints the SHA-256 of both.
#
# usage: reproducible.sh PAGE SOURCE_DIR CMAKE GENERATOR MAKE_PROGRAM CXX

set -u
. "$(dirname "$0")/../../tests/lib.sh"
page=$1 source_dir=$2 cmake=$3 generator=$4 make_program=$5 cxx=$6

make_work
"$cmake" -S "$source_dir" -B "$work/elsewhere" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF -DMIXLOAD_PACKAGE=ON >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail_now "configuring the second build"; }
"$cmake" --build "$work/elsewhere" --target web_page >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail_now "building the page again"; }
again=$work/elsewhere/dist/mixcheck.html
cmp "$page" "$again" || fail_now "the page built again in $work/elsewhere differs from $page"
sha256sum "$page" "$again" | sed "s|$work/||"
echo "the page built again elsewhere: byte-identical"
