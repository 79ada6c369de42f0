#!/bin/bash
# A fault planted in a copy of the program must be caught by the tests.
#
#   mutant.sh check SOURCE BUILD NAME
#   mutant.sh build SOURCE BUILD NAME TARGET...
#
# Both copy the source tree SOURCE into BUILD/mutants/NAME/src, apply
# tests/mutants/NAME.patch to the copy and configure it once in
# BUILD/mutants/NAME/build. `build` then builds the targets named.
#
# `check` runs each test the patch names on a "Caught-by: TEST" line
# before its diff, as the suite in BUILD runs it, but with the programs
# built from the copy in place of the suite's own (MIXLOAD.COM and its
# .elf, build/mixload, the sanitized test build, mixcheck and its
# sanitized twin, MIXCHECK.EXE): only those the test's command names are
# built. A gtest
# test stops at its first failed case. Every named test must fail; a mutant that passes one of them, a
# patch that no longer applies and a copy that does not build are all
# failures of this check. Each test's output is kept in
# BUILD/mutants/NAME/TEST.log.
set -eu

die() {
    echo "mutant ${name:-?}: $*" >&2
    exit 1
}

[ $# -ge 4 ] || { echo "usage: mutant.sh check|build SOURCE BUILD NAME [TARGET...]" >&2; exit 64; }
mode=$1 source=$(cd "$2" && pwd) build=$(cd "$3" && pwd) name=$4
shift 4
patch=$source/tests/mutants/$name.patch
root=$build/mutants/$name
copy=$root/src
copy_build=$root/build
[ -f "$patch" ] || die "no $patch"

# The product programs the suite's tests run, and the copy's target that
# makes each.
artifacts=(MIXLOAD.COM MIXLOAD.elf mixload tests/mixload_test mixcheck mixcheck_sanitized MIXCHECK.EXE)
targets=(mixload_com mixload_com mixload mixload_test mixcheck mixcheck_sanitized mixcheck_exe)

prepare() {
    rm -rf "$root"
    mkdir -p "$copy"
    tar -C "$source" --exclude=./build --exclude=./.git --exclude="./${build#"$source"/}" \
        -cf - . | tar -C "$copy" -xf -
    # Outside any repository (the copy may sit inside the worktree), so
    # that git apply patches the copy's files and nothing else. No fuzz:
    # a hunk whose context has changed fails here, it is not guessed.
    if ! (cd "$copy" && unset GIT_DIR GIT_WORK_TREE &&
          GIT_CEILING_DIRECTORIES=$root git apply --whitespace=nowarn "$patch") \
          >"$root/apply.log" 2>&1; then
        cat "$root/apply.log" >&2
        die "$name.patch no longer applies to the source; remake it"
    fi
    cmake -S "$copy" -B "$copy_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        >"$root/configure.log" 2>&1 || { cat "$root/configure.log" >&2; die "the copy does not configure"; }
}

build_targets() {
    [ $# -gt 0 ] || return 0
    ninja -C "$copy_build" "$@" >"$root/build.log" 2>&1 ||
        { tail -n 30 "$root/build.log" >&2; die "the copy does not build ($*)"; }
}

# run_test TEST: 0 when the test failed on the mutant.
run_test() {
    local test=$1 command_file=$root/$1.command log=$root/$1.log
    cmake -DJSON="$root/tests.json" -DTEST_NAME="$test" -DOUT="$command_file" \
        -P "$source/tests/mutants/test_command.cmake" >/dev/null 2>&1 ||
        die "the suite in $build has no test $test"
    local command=() environment=() dir=$build needed=() kind value i
    while IFS= read -r line; do
        kind=${line%% *} value=${line#* }
        case $kind in
        arg)
            for i in "${!artifacts[@]}"; do
                local from=$build/${artifacts[$i]} to=$copy_build/${artifacts[$i]}
                if [ "$value" = "$from" ]; then
                    value=$to
                elif [ "${value%="$from"}" != "$value" ]; then
                    value=${value%"$from"}$to
                else
                    continue
                fi
                needed+=("${targets[$i]}")
            done
            command+=("$value") ;;
        env) environment+=("$value") ;;
        dir) dir=$value ;;
        esac
    done <"$command_file"
    [ ${#needed[@]} -gt 0 ] || die "$test runs no program built from the copy"
    build_targets "${needed[@]}"
    local start=$SECONDS status=0
    (cd "$dir" && env GTEST_FAIL_FAST=1 "${environment[@]}" timeout 300 "${command[@]}") \
        >"$log" 2>&1 || status=$?
    local took=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
        echo "mutant $name: SURVIVED $test (${took} s); its output: $log"
        return 1
    fi
    # What the test reports failing: gtest's failed cases, else its last lines.
    local what
    what=$(grep '^\[  FAILED  \] [^0-9]' "$log" | sed 's/ ([0-9]* ms)$//' | awk '!seen[$0]++' | head -n 3 || true)
    [ -n "$what" ] || what=$(grep -v '^[[:space:]]*$' "$log" | tail -n 3)
    [ "$status" -eq 124 ] && what="timed out after 300 s"
    echo "mutant $name: caught by $test (status $status, ${took} s)"
    printf '%s\n' "$what" | sed 's/^/    /'
}

case $mode in
build)
    prepare
    build_targets "$@" ;;
check)
    tests=$(sed -n '/^diff --git /q; s/^Caught-by: *//p' "$patch")
    [ -n "$tests" ] || die "$name.patch names no test on a Caught-by: line"
    sed -n '/^Caught-by:/q; p' "$patch" | sed 's/^/  /'
    prepare
    ctest --test-dir "$build" --show-only=json-v1 >"$root/tests.json"
    survived=0
    for test in $tests; do
        run_test "$test" || survived=1
    done
    exit $survived ;;
*)
    echo "usage: mutant.sh check|build SOURCE BUILD NAME [TARGET...]" >&2
    exit 64 ;;
esac
