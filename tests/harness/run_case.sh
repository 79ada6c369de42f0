#!/bin/sh
# Runs one dosrun case on the programs in programs/ and checks its exact
# stdout, exit status, port trace and, where it matters, stderr.
# usage: run_case.sh DOSRUN PROGRAM_DIR CASE
set -u
. "$(dirname "$0")/../lib.sh"
dosrun=$1
bin=$2
case=$3

make_work
cd "$work" || exit 1
failures=0

fail() {
    echo "FAIL [$case, run $runs]: $*"
    failures=$((failures + 1))
}

# run CARD DOSRUN-ARGS...: one run, in the work folder, trace in ./trace.
runs=0
run() {
    card=$1
    shift
    runs=$((runs + 1))
    rm -f out err trace
    MIXLOAD_CARD=$card MIXLOAD_TRACE=trace "$dosrun" "$@" >out 2>err
    status=$?
}

expect_status() {
    [ "$status" = "$1" ] || fail "status $status, expected $1; stderr: $(cat err)"
}

# The argument is a printf format: \r, \n and \NNN stand for those bytes.
expect_stdout() {
    printf "$1" >want
    cmp -s want out || fail "stdout: $(od -c out | head -5), expected $(od -c want | head -5)"
}

expect_trace() {
    printf "$1" >want
    cmp -s want trace || fail "trace: $(cat trace 2>&1), expected $(cat want)"
}

expect_stderr() {
    printf "$1" >want
    cmp -s want err || fail "stderr: $(cat err), expected $(cat want)"
}

expect_stderr_has() {
    grep -q -- "$1" err || fail "stderr lacks '$1': $(cat err)"
}

# 125 characters.
x125=$(printf '%125s' '' | tr ' ' x)

case $case in
start_and_tail)
    run register "$bin/HELLO.COM" one two
    expect_status 3
    expect_stdout 'tail=[ one two]\r\ndollar\r\n'
    expect_trace ''
    ;;
no_tail)
    run register "$bin/HELLO.COM"
    expect_status 3
    expect_stdout 'tail=[]\r\ndollar\r\n'
    ;;
longest_tail)
    # " " and 125 characters: 126, the most a tail holds before its CR.
    run register "$bin/HELLO.COM" $x125
    expect_status 3
    expect_stdout "tail=[ $x125]\\r\\ndollar\\r\\n"
    ;;
tail_too_long)
    run register "$bin/HELLO.COM" ${x125}x
    expect_status 125
    expect_stderr_has 'command tail'
    expect_stdout ''
    expect_trace ''
    ;;
files)
    printf 'ab\r\ncd\032ef\n' >data.txt
    run register "$bin/FILES.COM"
    expect_status 0
    expect_stdout 'ab\r\ncd\032ef\nclosed\r\nmissing: 2\r\nbad handle: 6\r\n'
    ;;
fail_close)
    printf 'ab\r\ncd\032ef\n' >data.txt
    run register --fail-close "$bin/FILES.COM"
    expect_status 5
    expect_stdout 'ab\r\ncd\032ef\nclose failed, handle freed\r\n'
    ;;
fail_call)
    # FILES.COM's calls: 3d; 3f 40 for each 4 bytes; the 3f that meets the
    # end; 3e; 09; 3d of a missing file; 09; 3e of the closed handle; 09; 4c.
    printf 'ab\r\ncd\032ef\n' >data.txt
    run register --stats "$bin/FILES.COM"
    expect_status 0
    expect_stderr_has '^int 21h calls: 15: 3d 3f 40 3f 40 3f 40 3f 3e 09 3d 09 3e 09 4c$'
    # A failed open or read: CF set, and FILES.COM stops with status 9.
    run register --stats --fail-call 1 "$bin/FILES.COM"
    expect_status 9
    expect_stdout ''
    expect_stderr_has '^int 21h calls: 2: 3d 4c$'
    run register --fail-call 4 "$bin/FILES.COM"
    expect_status 9
    expect_stdout 'ab\r\n'
    # A failed write: FILES.COM does not check it, so those 4 bytes are lost.
    run register --fail-call 3 "$bin/FILES.COM"
    expect_status 0
    expect_stdout 'cd\032ef\nclosed\r\nmissing: 2\r\nbad handle: 6\r\n'
    # A failed close: AX=6 with the handle kept, so the reopen gets another.
    run register --fail-call 9 "$bin/FILES.COM"
    expect_status 9
    expect_stdout 'ab\r\ncd\032ef\n'
    # 09h has no error return and is served as usual; past the last call
    # nothing fails.
    run register --fail-call 10 "$bin/FILES.COM"
    expect_status 0
    expect_stdout 'ab\r\ncd\032ef\nclosed\r\nmissing: 2\r\nbad handle: 6\r\n'
    run register --fail-call 16 "$bin/FILES.COM"
    expect_status 0
    run register --fail-call 0 "$bin/FILES.COM"
    expect_status 125
    expect_stderr_has 'not a call number'
    ;;
ports)
    run register "$bin/PORTS.COM"
    expect_status 204
    expect_stdout ''
    expect_trace 'out 22f 80\nin 22f cc\nout 080 cc\nin 061 ff\n'
    ;;
no_card)
    run none "$bin/PORTS.COM"
    expect_status 255
    expect_trace 'out 22f 80\nin 22f ff\nout 080 ff\nin 061 ff\n'
    ;;
word_port)
    run register "$bin/PORTWORD.COM"
    expect_status 126
    expect_stderr_has 'in of 2 bytes from port 22c'
    expect_trace ''
    ;;
bad_card)
    run bogus "$bin/HELLO.COM"
    expect_status 64
    expect_stderr_has 'MIXLOAD_CARD=bogus'
    expect_stdout ''
    ;;
cpu_386)
    run register "$bin/CPUCHECK.COM"
    expect_status 0
    expect_stdout '386\r\n'
    expect_trace 'out 22c 14\n'
    ;;
cpu_8086)
    run register --cpu 8086 "$bin/CPUCHECK.COM"
    expect_status 4
    expect_stdout '8086\r\n'
    expect_trace ''
    ;;
cpu_286)
    run register --cpu 286 "$bin/CPUCHECK.COM"
    expect_status 4
    expect_stdout '286\r\n'
    expect_trace ''
    ;;
not_8086_prefix)
    run register "$bin/CPUCHECK.COM" a
    expect_status 0
    expect_trace 'out 22c 55\n'
    # Stopped before the prefixed OUT runs: no port touched.
    run register --cpu 8086 "$bin/CPUCHECK.COM" a
    expect_status 126
    expect_stderr_has 'prefix 66h does not exist on an 8086'
    expect_trace ''
    ;;
not_8086_push)
    run register "$bin/CPUCHECK.COM" b
    expect_status 0
    run register --cpu 286 "$bin/CPUCHECK.COM" b
    expect_status 126
    expect_stderr_has 'opcode 6ah does not exist on an 8086'
    ;;
not_8086_0f)
    run register "$bin/CPUCHECK.COM" c
    expect_status 0
    run register --cpu 8086 "$bin/CPUCHECK.COM" c
    expect_status 126
    expect_stderr_has 'opcode 0fh does not exist on an 8086'
    ;;
budget_hang)
    run register --stats --budget 1000 "$bin/SPIN.COM"
    expect_status 124
    expect_stderr_has 'instruction budget of 1000 used up'
    expect_stderr_has '^instructions: 1000$'
    ;;
count)
    run register --stats "$bin/COUNT.COM"
    expect_status 0
    expect_stderr 'instructions: 13\nint 21h calls: 1: 4c\n'
    ;;
budget_exact)
    run register --budget 13 "$bin/COUNT.COM"
    expect_status 0
    run register --budget 12 "$bin/COUNT.COM"
    expect_status 124
    ;;
symbols)
    run register --stats --symbols "$bin/count.sym" "$bin/COUNT.COM"
    expect_status 0
    expect_stderr 'instructions: 13\nint 21h calls: 1: 4c\ninstructions in spin_loop: 10\ninstructions in finish: 2\ninstructions in _start: 1\n'
    ;;
unserved_int)
    run register "$bin/UNSERVED.COM" a
    expect_status 126
    expect_stderr_has 'int 10h not served'
    ;;
handles)
    # No handle left (FILES= used up): the open fails with 4.
    printf 'ab\r\ncd\032ef\n' >data.txt
    run register --handles 0 "$bin/FILES.COM"
    expect_status 9
    run register --handles 1 "$bin/FILES.COM"
    expect_status 0
    ;;
critical_fail)
    # The read meets "drive not ready"; the handler is entered with AH =
    # Fail, Retry and Ignore allowed, the data area, a read (3Eh), AL =
    # drive C: (2) and DI = 2, and its Fail makes the read return 83.
    printf '12345678' >data.txt
    run register --stats --critical-call 3 "$bin/CRITICAL.COM" 3
    expect_status 83
    expect_stdout 'AH=3E  AL=02  DI=02\r\n'
    expect_stderr_has "^int 24h: Fail from the program's handler$"
    ;;
critical_ignore)
    # Ignore: the read returns as if it had succeeded, its count and none
    # of the bytes.
    printf '123456' >data.txt
    run register --critical-call 3 "$bin/CRITICAL.COM" 0
    expect_status 0
    expect_stdout 'AH=3E  AL=02  DI=02\r\n------'
    ;;
critical_retry)
    # Retry: asked again while the drive stays not ready, then the read.
    printf '12345678' >data.txt
    run register --stats --critical-call 3 --critical-times 2 "$bin/CRITICAL.COM" 1
    expect_status 0
    expect_stdout 'AH=3E  AL=02  DI=02\r\n12345678'
    [ "$(grep -c "^int 24h: Retry from the program's handler$" err)" = 2 ] ||
        fail "the handler was not asked twice: $(cat err)"
    ;;
critical_abort)
    # Abort: DOS ends the program there.
    printf '12345678' >data.txt
    run register --critical-call 3 "$bin/CRITICAL.COM" 2
    expect_status 123
    expect_stdout ''
    expect_stderr_has 'ended by Abort from the critical-error handler'
    ;;
critical_prompt)
    # No handler of its own: DOS's prompt asks on the screen, and the
    # prompt's Fail fails the call as the handler's does.
    printf '12345678' >data.txt
    run register --stats --critical-call 2 --prompt-answer F "$bin/CRITICAL.COM" -
    expect_status 83
    expect_stdout '\r\nNot ready reading drive C\r\nAbort, Retry, Ignore, Fail?F\r\n'
    expect_stderr_has "^int 24h: Fail from DOS's prompt$"
    ;;
critical_not_disk)
    # Write-protection on a read, or any critical error on the write to
    # the screen, is none: the run goes on.
    printf '12345678' >data.txt
    run register --critical-call 3 --critical write-protected "$bin/CRITICAL.COM" 3
    expect_status 0
    expect_stdout '12345678'
    run register --critical-call 4 "$bin/CRITICAL.COM" 3
    expect_status 0
    expect_stdout '12345678'
    ;;
unserved_function)
    run register "$bin/UNSERVED.COM" b
    expect_status 126
    expect_stderr_has 'int 21h function 30h not served'
    ;;
cpu_exception)
    run register "$bin/UNSERVED.COM" c
    expect_status 126
    expect_stderr_has 'CPU exception 0 '
    ;;
int20_through_ret)
    run register "$bin/UNSERVED.COM" d
    expect_status 126
    expect_stderr_has '1000:0002: int 20h not served'
    ;;
missing_program)
    run register "$work/NOSUCH.COM"
    expect_status 125
    expect_stderr_has 'cannot open'
    ;;
*)
    echo "no case $case"
    exit 2
    ;;
esac

[ "$failures" = 0 ] || exit 1
echo "ok [$case, $runs runs]"
