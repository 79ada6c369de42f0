#!/bin/sh
# The sources build from an export of the commit, where there is no .git:
# SOURCES.ZIP, taken out of the build's FreeDOS package, is unpacked into a
# fresh folder that is no git checkout. There README's first command,
# scripts/example, must run (in build-example/), and then a build in
# build/, as the README has it, with the tests off and the packages on.
# Its dist/commit.txt must hold the commit's date and id, as git archive
# fills it in; with SOURCE_DATE_EPOCH unset, the export's build takes its
# timestamp from there. The packages it makes must be the build's, byte
# for byte, build-example/ kept out of their sources. The SHA-256 of each
# is printed.
#
# When the build's timestamp came from SOURCE_DATE_EPOCH, the export is
# built with the same one. A checkout whose tracked files differ from its
# commit is skipped (status 77): its packages hold the files as they are,
# the export's the commit's.
#
# usage: export_build.sh FREEDOS_ZIP DIST_DIR "NAME..." EPOCH_FILE SOURCE_DIR CMAKE
#                        GENERATOR MAKE_PROGRAM CXX BUILD_TYPE PRIMARY_SITE UNZIP GIT

set -u
. "$(dirname "$0")/../lib.sh"
package=$1 dist=$2 names=$3 epoch_file=$4 source_dir=$5 cmake=$6 generator=$7
make_program=$8 cxx=$9
shift 9
build_type=$1 primary_site=$2 unzip=$3 git=$4

commit=""
if [ -e "$source_dir/.git" ]; then
    if ! "$git" -C "$source_dir" diff --quiet HEAD --; then
        echo "SKIP: the checkout's tracked files differ from HEAD (commit them first):"
        "$git" -C "$source_dir" diff --stat HEAD -- | tail -n 5
        exit 77
    fi
    commit=$("$git" -C "$source_dir" log -1 --format='%ct %H') || fail_now "git log in $source_dir"
fi

make_work
mkdir "$work/package" "$work/export"
(cd "$work/package" && "$unzip" -q "$package") || fail_now "cannot unpack $package"
(cd "$work/export" && "$unzip" -q "$work/package/SOURCE/MIXLOAD/SOURCES.ZIP") ||
    fail_now "cannot unpack SOURCE/MIXLOAD/SOURCES.ZIP"
tree=$work/export/mixload
[ -f "$tree/CMakeLists.txt" ] || fail_now "SOURCES.ZIP holds no mixload/CMakeLists.txt"
[ ! -e "$tree/.git" ] && ! "$git" -C "$tree" rev-parse --git-dir >/dev/null 2>&1 ||
    fail_now "$tree is inside a git work tree; set TMPDIR to a folder outside any"

filled=$(cat "$tree/dist/commit.txt")
echo "$filled" | grep -Eqx '[0-9]+ [0-9a-f]{40}' ||
    fail_now "dist/commit.txt in SOURCES.ZIP holds '$filled', not the commit's date and id"
[ -z "$commit" ] || [ "$filled" = "$commit" ] ||
    fail_now "dist/commit.txt holds '$filled', the commit is '$commit'"

epoch=$(cat "$epoch_file") || exit 1
if [ "$epoch" = "${filled% *}" ]; then
    unset SOURCE_DATE_EPOCH
else
    echo "the build's timestamp is $epoch, not the commit's: SOURCE_DATE_EPOCH=$epoch for the export too"
    export SOURCE_DATE_EPOCH="$epoch"
fi

(cd "$tree" && sh scripts/example) >"$work/example.log" 2>&1 &&
    [ "$(tail -n 1 "$work/example.log")" = "--- exit status 0" ] ||
    { tail -n 20 "$work/example.log" >&2; fail_now "scripts/example does not run in the export"; }

"$cmake" -S "$tree" -B "$tree/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF \
    -DMIXLOAD_PACKAGE=ON -DMIXLOAD_PRIMARY_SITE="$primary_site" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail_now "the export does not configure"; }
"$cmake" --build "$tree/build" >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; fail_now "the export does not build"; }
[ "$(cat "$tree/build/dist.work/epoch")" = "$epoch" ] ||
    fail_now "the export's timestamp is $(cat "$tree/build/dist.work/epoch"), the build's $epoch"

for name in $names; do
    if ! cmp "$dist/$name" "$tree/build/dist/$name"; then
        fail "the export's $name differs from the build's"
    fi
    sha256sum "$dist/$name" "$tree/build/dist/$name" | sed "s|$work/||"
done
[ $failures -eq 0 ] || exit 1
echo "built from SOURCES.ZIP outside git: the same packages, byte for byte"
