#!/bin/bash
# A fault planted in a copy of the program must be caught by the tests.
#
#   mutant.sh check SOURCE BUILD NAME
#   mutant.sh build SOURCE BUILD NAME FILE...
#
# Both run on a worker tree, BUILD/mutants/worker.K: src, a copy of the
# source tree SOURCE, and build, its build folder, configured once as BUILD
# is and from then on built incrementally. A build folder holds absolute
# paths and cannot be moved, so each worker serves one run at a time: a run
# takes a free one under its lock file, or waits for one. There are
# MIXLOAD_MUTANT_WORKERS of them (default: the core count, at most 4).
#
# On its worker a run brings src up to date with SOURCE, applies
# tests/mutants/NAME.patch, builds what it needs, and reverses the patch.
# The patch applied is recorded in worker.K/applied until it is reversed; a
# worker left patched (a reverse that failed, a run killed) has its src
# made up to date again by the next run, as every run does anyway.
#
# `check` runs each test the patch names on a "Caught-by: TEST" line
# before its diff, as the suite in BUILD runs it, but with the worker's
# files in place of BUILD's: each argument or environment value naming a
# file of BUILD (whole, or after the '=' of --tool=FILE) that the worker's
# ninja knows how to make, be it a program, a test binary or MIXLOAD.COM,
# names the worker's, built first. The test runs in the worker's copy of its
# working folder. A test that runs nothing from the worker is refused. A
# gtest test stops at its first failed case. Every named test must fail; a
# mutant that passes one of them, a patch that no longer applies and a copy
# that does not build are all failures of this check. Each test's output is
# kept in BUILD/mutants/NAME/TEST.log.
#
# `build` builds the FILEs (paths in the build folder, as MIXLOAD.COM) with
# the patch applied and copies each to BUILD/mutants/NAME/FILE, where it
# stays once the worker is given back.
set -eu

die() {
    echo "mutant ${name:-?}: $*" >&2
    exit 1
}

usage() {
    echo "usage: mutant.sh check SOURCE BUILD NAME | build SOURCE BUILD NAME FILE..." >&2
    exit 64
}

[ $# -ge 4 ] || usage
case $1 in check | build) ;; *) usage ;; esac
mode=$1 source=$(cd "$2" && pwd) build=$(cd "$3" && pwd) name=$4
shift 4
patch=$source/tests/mutants/$name.patch
pool=$build/mutants
root=$pool/$name
[ -f "$patch" ] || die "no $patch"
mkdir -p "$root"
# What this run applied and built (mode check or build: the two may run at once).
run_log=$root/$mode.log
: >"$run_log"

TEST_TIMEOUT=300
workers=${MIXLOAD_MUTANT_WORKERS:-$(nproc)}
[ -n "${MIXLOAD_MUTANT_WORKERS:-}" ] || [ "$workers" -le 4 ] || workers=4
[ "$workers" -ge 1 ] 2>/dev/null || die "MIXLOAD_MUTANT_WORKERS must be a number from 1"

# take_worker: holds the lock of a free worker (on file descriptor $lock,
# which the processes started here do not inherit) and sets worker, wsrc
# and wbuild.
take_worker() {
    local k waited=0
    while :; do
        for ((k = 1; k <= workers; k++)); do
            exec {lock}>"$pool/worker.$k.lock"
            if flock -n "$lock"; then
                worker=$pool/worker.$k wsrc=$pool/worker.$k/src wbuild=$pool/worker.$k/build
                mkdir -p "$wsrc"
                [ "$waited" -eq 0 ] || echo "mutant $name: worker.$k after waiting ${waited} s for one"
                return
            fi
            exec {lock}>&-
        done
        sleep 1
        waited=$((waited + 1))
    done
}

# sync_src: makes the worker's src the same as SOURCE. Only files whose
# content differs are copied, and they get the time of the copy: ninja goes
# by times, and a file given back its old time after a mutant's objects
# were built would leave those objects in place.
sync_src() {
    local excludes=(--exclude=/.git --exclude=/build)
    [ "${build#"$source"/}" = "$build" ] || excludes+=("--exclude=/${build#"$source"/}")
    rsync -rlpc --delete "${excludes[@]}" "$source/" "$wsrc/" {lock}>&- ||
        die "could not bring $wsrc up to date with $source"
}

# configure: the worker's build folder, configured with BUILD's own
# settings, once; again only when those change.
configure() {
    local options=() line
    while IFS= read -r line; do
        options+=("-D$line")
    done < <(sed -n 's/^\(MIXLOAD_[A-Z_]*\|BUILD_TESTING\|CMAKE_BUILD_TYPE\):\(BOOL\|STRING\|FILEPATH\|PATH\)=/\1:\2=/p' \
                 "$build/CMakeCache.txt")
    local wanted
    wanted=$(printf '%s\n' "${options[@]}")
    if [ -f "$wbuild/build.ninja" ] && [ "$(cat "$worker/options" 2>/dev/null)" = "$wanted" ]; then
        return
    fi
    rm -f "$worker/options"
    cmake -S "$wsrc" -B "$wbuild" -G Ninja "${options[@]}" >"$worker/configure.log" 2>&1 {lock}>&- ||
        { cat "$worker/configure.log" >&2; die "the worker's copy does not configure"; }
    printf '%s\n' "$wanted" >"$worker/options"
}

git_apply() {
    # Outside any repository (the worker may sit inside SOURCE's work tree),
    # so that git apply patches the copy's files and nothing else. No fuzz: a
    # hunk whose context has changed fails here, it is not guessed.
    (cd "$wsrc" && unset GIT_DIR GIT_WORK_TREE &&
        GIT_CEILING_DIRECTORIES=$worker git apply --whitespace=nowarn "$@" "$patch") {lock}>&-
}

# give_back: reverses the patch, or when that fails makes src up to date;
# the lock goes with the process.
applied=0
give_back() {
    [ "$applied" -eq 1 ] || return 0
    if ! git_apply -R >>"$run_log" 2>&1; then
        echo "mutant $name: the patch does not reverse on ${worker##*/}; its src is made up to date" >&2
        sync_src
    fi
    rm -f "$worker/applied"
    applied=0
}

# prepare: a worker, up to date, with the patch applied.
prepare() {
    take_worker
    trap give_back EXIT
    if [ -f "$worker/applied" ]; then
        echo "mutant $name: ${worker##*/} was left with $(cat "$worker/applied") applied; its src is made up to date"
    fi
    sync_src
    rm -f "$worker/applied"
    configure
    echo "$name" >"$worker/applied"
    applied=1
    if ! git_apply >>"$run_log" 2>&1; then
        cat "$run_log" >&2
        applied=0
        rm -f "$worker/applied"
        die "$name.patch no longer applies to the source; remake it"
    fi
    # build.ninja made again if the patch changed what it comes from; then
    # the files the worker's build makes (phony targets are not files).
    ninja -C "$wbuild" build.ninja >>"$run_log" 2>&1 {lock}>&- ||
        { tail -n 30 "$run_log" >&2; die "the copy does not configure"; }
    declare -gA made=()
    local output
    while IFS= read -r output; do
        made[$output]=1
    done < <(ninja -C "$wbuild" -t targets all {lock}>&- | sed -e '/: phony$/d' -n -e 's/: [^ ]*$//p')
}

build_files() {
    [ $# -gt 0 ] || return 0
    local start=$SECONDS
    ninja -C "$wbuild" "$@" >>"$run_log" 2>&1 {lock}>&- ||
        { tail -n 30 "$run_log" >&2; die "the copy does not build ($*)"; }
    echo "mutant $name: built on ${worker##*/} in $((SECONDS - start)) s: $*"
}

# worker_value VALUE: sets value to VALUE with a file of BUILD that the
# worker makes (VALUE itself, or what follows its first '=') named in the
# worker, and adds that file to needed.
worker_value() {
    local prefix="" path=$1
    case $path in
    "$build"/*) ;;
    *=*) prefix=${path%%=*}= path=${path#*=} ;;
    esac
    value=$1
    case $path in "$build"/*) ;; *) return 0 ;; esac
    local file=${path#"$build"/}
    [ -n "${made[$file]:-}" ] || return 0
    value=$prefix$wbuild/$file
    needed+=("$file")
}

# resolve TEST: writes the command of TEST as it runs from the worker to
# ROOT/TEST.command, one line per item ("arg ARG", "env NAME=VALUE", "dir
# DIR"), and adds what it needs to needed.
resolve() {
    local test=$1 command_file=$root/$1.command
    cmake -DJSON="$root/tests.json" -DTEST_NAME="$test" -DOUT="$command_file.suite" \
        -P "$source/tests/mutants/test_command.cmake" >/dev/null 2>&1 ||
        die "the suite in $build has no test $test"
    local kind line value count=${#needed[@]} lines=()
    while IFS= read -r line; do
        kind=${line%% *} value=${line#* }
        case $kind in
        arg) worker_value "$value" ;;
        env)
            local variable=${value%%=*}
            worker_value "${value#*=}"
            value=$variable=$value ;;
        dir) case $value in "$build") value=$wbuild ;; "$build"/*) value=$wbuild/${value#"$build"/} ;; esac ;;
        esac
        lines+=("$kind $value")
    done <"$command_file.suite"
    [ ${#needed[@]} -gt "$count" ] || die "$test runs nothing built from the worker"
    printf '%s\n' "${lines[@]}" >"$command_file"
}

# run_test TEST: 0 when the test failed on the mutant.
run_test() {
    local test=$1 log=$root/$1.log command=() environment=() dir=$wbuild kind value line
    while IFS= read -r line; do
        kind=${line%% *} value=${line#* }
        case $kind in
        arg) command+=("$value") ;;
        env) environment+=("$value") ;;
        dir) dir=$value ;;
        esac
    done <"$root/$test.command"
    mkdir -p "$dir"
    local start=$SECONDS status=0
    (cd "$dir" && env GTEST_FAIL_FAST=1 "${environment[@]}" timeout "$TEST_TIMEOUT" "${command[@]}") \
        >"$log" 2>&1 {lock}>&- || status=$?
    local took=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
        echo "mutant $name: SURVIVED $test (${took} s); its output: $log"
        return 1
    fi
    # What the test reports failing: gtest's failed cases, else its last lines.
    local what
    what=$(grep '^\[  FAILED  \] [^0-9]' "$log" | sed 's/ ([0-9]* ms)$//' | awk '!seen[$0]++' | head -n 3 || true)
    [ -n "$what" ] || what=$(grep -v '^[[:space:]]*$' "$log" | tail -n 3)
    [ "$status" -eq 124 ] && what="timed out after $TEST_TIMEOUT s"
    echo "mutant $name: caught by $test (status $status, ${took} s)"
    printf '%s\n' "$what" | sed 's/^/    /'
}

case $mode in
build)
    [ $# -gt 0 ] || usage
    prepare
    for file in "$@"; do
        [ -n "${made[$file]:-}" ] || die "the build makes no $file"
    done
    build_files "$@"
    for file in "$@"; do
        mkdir -p "$(dirname "$root/$file")"
        cp "$wbuild/$file" "$root/$file.$$"
        mv -f "$root/$file.$$" "$root/$file"
    done ;;
check)
    tests=$(sed -n '/^diff --git /q; s/^Caught-by: *//p' "$patch")
    [ -n "$tests" ] || die "$name.patch names no test on a Caught-by: line"
    sed -n '/^Caught-by:/q; p' "$patch" | sed 's/^/  /'
    ctest --test-dir "$build" --show-only=json-v1 >"$root/tests.json"
    prepare
    needed=()
    for test in $tests; do
        rm -f "$root/$test.log"
        resolve "$test"
    done
    build_files $(printf '%s\n' "${needed[@]}" | sort -u)
    survived=0
    for test in $tests; do
        run_test "$test" || survived=1
    done
    exit $survived ;;
esac
