#!/bin/sh
# CI must run the FreeDOS tests, not skip them: .ci/run, in a copy of the
# clone's .ci/ and scripts/ with no ../shared beside it, must fail at
# once, before anything is built, and say where the boot floppy goes;
# MIXLOAD_FREEDOS_IMAGE naming no file must fail the same way. Where this
# machine keeps a floppy of its own elsewhere, that one must not be taken.
#
# usage: ci_run.sh SOURCE_DIR

set -u
. "$(dirname "$0")/lib.sh"
source_dir=$1

make_work
clone=$work/clone
mkdir -p "$clone/.ci" "$clone/scripts"
cp "$source_dir/.ci/run" "$clone/.ci/run" && cp "$source_dir/scripts/test" "$clone/scripts/" || exit 1
# In place of the build, a stub that only tells it was called.
printf '#!/bin/sh\ntouch "$(dirname "$0")/../BUILT"\nexit 1\n' >"$clone/scripts/build" &&
    chmod +x "$clone/scripts/build" || exit 1

# ci NAME [VAR=VALUE...]: .ci/run from outside the clone, status in $status.
ci() {
    name=$1
    shift
    status=0
    (cd "$work" && env -u MIXLOAD_FREEDOS_IMAGE -u MIXLOAD_REQUIRE_FREEDOS "$@" sh clone/.ci/run) \
        >"$work/$name.out" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "$name: .ci/run ended with status 0"
    [ ! -e "$clone/BUILT" ] || fail "$name: .ci/run went on to build"
    rm -f "$clone/BUILT"
}

ci no_floppy
grep -qF "put it at ../shared/freedos/FD144.IMG beside this folder ($work/shared/freedos/FD144.IMG)" \
    "$work/no_floppy.out" || fail "no_floppy: it does not say where the floppy goes: $(cat "$work/no_floppy.out")"
ci missing_file MIXLOAD_FREEDOS_IMAGE="$work/NOSUCH.IMG"
grep -qF "(now $work/NOSUCH.IMG, which does not exist)" "$work/missing_file.out" ||
    fail "missing_file: it does not name the missing file: $(cat "$work/missing_file.out")"

# CI runs every test: scripts/test --all, and the FreeDOS tests required.
runner=$work/runner
mkdir -p "$runner/.ci" "$runner/scripts" && cp "$source_dir/.ci/run" "$runner/.ci/run" || exit 1
printf '#!/bin/sh\necho "$MIXLOAD_REQUIRE_FREEDOS $*" >"$(dirname "$0")/../ARGS"\n' \
    >"$runner/scripts/test" && chmod +x "$runner/scripts/test" || exit 1
(cd "$work" && env -u MIXLOAD_REQUIRE_FREEDOS sh runner/.ci/run) >"$work/runner.out" 2>&1 ||
    fail "runner: .ci/run failed: $(cat "$work/runner.out")"
[ "$(cat "$runner/ARGS" 2>/dev/null)" = "1 --all" ] ||
    fail "runner: .ci/run ran scripts/test with '$(cat "$runner/ARGS" 2>/dev/null)' (MIXLOAD_REQUIRE_FREEDOS and arguments), not '1 --all'"

[ $failures -eq 0 ] || exit 1
echo ".ci/run: without a FreeDOS floppy beside the clone it fails before building; with one it runs scripts/test --all"
