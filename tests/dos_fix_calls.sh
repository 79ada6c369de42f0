#!/bin/sh
# --fix in MIXCHECK.EXE as DOS programs do it, under every failure the
# harness can give it. A run of `MIXCHECK --fix SETUP.MIX` makes N INT 21h
# calls (--stats names them). The rule each run is held to: either the
# fix is done (SETUP.MIX holds the fixed text, SETUP.BAK its old text,
# status 0, "rewritten" said), or nothing is (SETUP.MIX and SETUP.BAK as
# they were, the older SETUP.BAK kept or none made, one error line saying
# why, nothing said fixed, status 66 or 73). Either way the folder holds
# nothing else: no SETUP.$$$, no SETUP.$BK.
#
# calls: each call n of 1..N fails once as DOS fails it (--fail-call n),
# with an older SETUP.BAK there and without one; then the last rename and
# its undo both failing, and the refusals: a read-only file, a read-only
# older SETUP.BAK, a SETUP.$$$ already there, two files of one run that
# would share a .BAK, a wildcard expanded in full before the first fix.
# critical: each call that touches the disk meets a critical error (drive
# not ready; write-protected for a call that writes): while the file is
# replaced MIXCHECK's own INT 24h handler must answer Fail, before that
# DOS's prompt asks and the user types F; then the prompt answered Abort
# and Retry.
# Each row's expectation comes from the tables below, written from the
# rule, not from a run. Prints the table of runs.
# usage: dos_fix_calls.sh DOSRUN MIXCHECK.EXE FIX_DIR calls|critical
set -u
. "$(dirname "$0")/lib.sh"
dosrun=$1 exe=$2 fixes=$3 mode=$4
# shellcheck disable=SC2016 # run at exit, by the trap
make_work 'chmod -R u+w "$work"'

old=$fixes/case_crlf.mix
new=$fixes/case_crlf.fixed
printf 'stereo on\r\n' >"$work/older.bak"
W='cannot write the file, left as it was'
R='cannot read the file'

# FUNCTION WHICH STATUS SETUP.MIX SETUP.BAK STDOUT MESSAGE: the rule's
# outcome when the WHICHth call to FUNCTION (* any) fails as DOS fails
# it: an open with no handle free (4), a sector that cannot be read or
# written (5), a file gone (2 for 43h), a handle DOS no longer knows for
# a close (6). The first row that matches counts. SETUP.BAK "new" holds
# SETUP.MIX's old text, "kept" is as it was (the older one, or none);
# STDOUT "rewritten" has the line that says so, "none" is empty, "lost"
# is not looked at (a write to the screen failed: nowhere to tell it).
# 1Ah, 25h, 35h and 4Ch cannot fail, and a failed close of the file read
# changes nothing: its bytes are in.
CALLS="1a * 0 fixed new rewritten -
3d * 66 old kept none $R: Too many open files
3f * 66 old kept none $R: Access denied
3e 1 0 fixed new rewritten -
43 * 73 old kept none $W: File not found
35 * 0 fixed new rewritten -
25 * 0 fixed new rewritten -
5b * 73 old kept none $W: Access denied
40 1 73 old kept none $W: Access denied
3e 2 73 old kept none $W: Invalid handle
56 * 73 old kept none $W: Access denied
41 * 73 old kept none $W: Access denied
40 * 0 fixed new lost -
4c * 0 fixed new rewritten -"

# FUNCTION WHICH ASKS STATUS TEXT: the calls that touch the disk, with
# who answers their critical error (MIXCHECK's handler while the file is
# replaced, DOS's prompt before) and the outcome: SETUP.MIX and SETUP.BAK
# as they were, the error line "SETUP.MIX: error: TEXT: WHY". WHY is the
# critical error in DOS's words ("Drive not ready" for a drive not
# ready, "Write protect error" for a write-protected disk) when the
# handler saw it, else "Fail on INT 24" (DOS's error 83, a call failed
# at the prompt). Write-protection is raised on the rows marked w alone;
# a call not listed touches no disk.
CRITICAL="3d * prompt - 66 $R
3f * prompt - 66 $R
43 * prompt - 73 $W
5b * handler w 73 $W
40 1 handler w 73 $W
3e 2 handler w 73 $W
56 * handler w 73 $W
41 * handler w 73 $W"

# run DIR ARGS...: MIXCHECK in DIR; stdout in DIR/OUT, stderr in DIR/ERR.
run() {
    dir=$1
    shift
    (cd "$dir" && "$dosrun" "$@" </dev/null >OUT 2>ERR)
    status=$?
}

# fresh with|without: the folder of a run, with an older SETUP.BAK or none.
fresh() {
    rm -rf "$work/d"
    mkdir "$work/d"
    cp "$old" "$work/d/SETUP.MIX"
    [ "$1" = without ] || cp "$work/older.bak" "$work/d/SETUP.BAK"
}

same() { cmp -s "$1" "$2"; }

# what FILE: which text FILE holds.
what() {
    if [ ! -f "$1" ]; then echo missing
    elif same "$1" "$old"; then echo old
    elif same "$1" "$new"; then echo fixed
    elif same "$1" "$work/older.bak"; then echo older
    else echo other
    fi
}

# The program's lines, without the harness's --stats lines.
# The screen's wrapped lines are joined again at one blank.
errors() {
    tr -d '\r' <"$work/d/ERR" | grep -v '^int 2[14]h\|^instructions: ' |
        awk '/^    [^ ]/ && n { last = last " " substr($0, 5); next }
             { if (n) print last; last = $0; n = 1 } END { if (n) print last }'
}

# check WHAT OLDER STATUS MIX BAK STDOUT MESSAGE: the run against the rule's
# outcome; OLDER is with or without. Sets $row for the table.
check() {
    label=$1 older=$2
    shift 2
    want_bak=$3
    case $want_bak:$older in
    new:*) want_bak=old ;;
    kept:with) want_bak=older ;;
    kept:without) want_bak=missing ;;
    esac
    got_mix=$(what "$work/d/SETUP.MIX") got_bak=$(what "$work/d/SETUP.BAK")
    message=$(errors)
    row="$status | $got_mix | $got_bak | ${message:--}"
    [ "$status" = "$1" ] || fail "$label: status $status, not $1"
    [ "$got_mix" = "$2" ] || fail "$label: SETUP.MIX holds the $got_mix text, not the $2"
    [ "$got_bak" = "$want_bak" ] || fail "$label: SETUP.BAK holds the $got_bak text, not the $want_bak"
    files=$(cd "$work/d" && ls | grep -v '^OUT$\|^ERR$' | tr '\n' ' ')
    want_files="SETUP.MIX "
    [ "$2" != missing ] || want_files=
    [ "$want_bak" = missing ] || want_files="SETUP.BAK $want_files"
    [ "$files" = "$want_files" ] || fail "$label: the folder holds $files"
    if [ "$5" = - ]; then
        [ -z "$message" ] || fail "$label: an error line on a fix done: $message"
    else
        [ "$message" = "SETUP.MIX: error: $5" ] || fail "$label: the error lines are:
$message
not: SETUP.MIX: error: $5"
    fi
    out=$(tr -d '\r' <"$work/d/OUT")
    case $4 in
    rewritten)
        printf '%s\n' "$out" | grep -qx 'SETUP.MIX: rewritten with 4 fixes' ||
            fail "$label: the fix is done and not said: $out" ;;
    none) [ -z "$out" ] || fail "$label: nothing done, and stdout says: $out" ;;
    esac
}

# expected TABLE FUNCTION WHICH: the first row of TABLE for the WHICHth
# call to FUNCTION, less those two words; empty when none.
expected() {
    printf '%s\n' "$1" | while read -r f which rest; do
        if [ "$f" = "$2" ] && { [ "$which" = "*" ] || [ "$which" = "$3" ]; }; then
            printf '%s\n' "$rest"
            break
        fi
    done
}

# The calls of a run with nothing failed, and the WHICH of each.
fresh with
run "$work/d" --stats "$exe" --fix SETUP.MIX
check "the run without a failure" with 0 fixed new rewritten -
names=$(sed -n 's/^int 21h calls: [0-9]*: //p' "$work/d/ERR")
[ "$(echo $names | wc -w)" -ge 15 ] || fail_now "only these calls in a --fix: $names"

# calls_of OLDER: "n function which" for each call of the run.
calls_of() {
    fresh "$1"
    run "$work/d" --stats "$exe" --fix SETUP.MIX
    sed -n 's/^int 21h calls: [0-9]*: //p' "$work/d/ERR" | tr ' ' '\n' |
        awk 'NF { n++; seen[$1]++; print n, $1, seen[$1] }'
}

if [ "$mode" = calls ]; then
    echo "| older SETUP.BAK | call | function | status | SETUP.MIX | SETUP.BAK | message |"
    echo "|---|---|---|---|---|---|---|"
    for older in with without; do
        calls_of "$older" >"$work/calls.$older"
        while read -r n function which; do
            want=$(expected "$CALLS" "$function" "$which")
            [ -n "$want" ] || { fail "call $n (${function}h): no row for it"; continue; }
            fresh "$older"
            run "$work/d" --fail-call "$n" "$exe" --fix SETUP.MIX
            # shellcheck disable=SC2086 # the row's words, its message last
            set -- $want
            status_want=$1 mix_want=$2 bak_want=$3 out_want=$4
            shift 4
            check "$older an older SETUP.BAK, call $n (${function}h #$which) failed" "$older" \
                "$status_want" "$mix_want" "$bak_want" "$out_want" "$*"
            echo "| $older | $n | ${function}h | $row |"
        done <"$work/calls.$older"
    done

    # The last rename and its undo both fail: SETUP.MIX is gone, and the
    # message says where its old text is; the older SETUP.BAK is left in
    # SETUP.$BK, the only place it can be.
    last=$(awk '$2 == "56" { n = $1 } END { print n }' "$work/calls.with")
    fresh with
    run "$work/d" --fail-call "$last" --fail-call $((last + 1)) "$exe" --fix SETUP.MIX
    [ "$status" = 73 ] || fail "the last rename and its undo failed: status $status"
    [ "$(what "$work/d/SETUP.MIX")" = missing ] && [ "$(what "$work/d/SETUP.BAK")" = old ] &&
        [ "$(what "$work/d/SETUP.\$BK")" = older ] ||
        fail "the last rename and its undo failed: the files are not where the message says"
    [ "$(errors)" = "SETUP.MIX: error: cannot write the file; its old text is now SETUP.BAK: Access denied" ] ||
        fail "the last rename and its undo failed: $(errors)"
    [ ! -e "$work/d/SETUP.\$\$\$" ] || fail "the last rename and its undo failed: SETUP.\$\$\$ left"
    echo "| with | $last and $((last + 1)) | 56h 56h | $status | missing | old | $(errors) |"

    # A read-only file is refused and left as it is; so is a file whose
    # older SETUP.BAK is read-only (DOS cannot delete it), and one whose
    # SETUP.$$$ is there already (it is not MIXCHECK's to delete).
    fresh with
    chmod a-w "$work/d/SETUP.MIX"
    run "$work/d" "$exe" --fix SETUP.MIX
    check "a read-only file" with 73 old kept none "$W: Access denied"
    fresh with
    chmod a-w "$work/d/SETUP.BAK"
    run "$work/d" "$exe" --fix SETUP.MIX
    check "a read-only SETUP.BAK" with 73 old kept none "$W: Access denied"
    fresh with
    printf 'mine\r\n' >"$work/d/SETUP.\$\$\$"
    run "$work/d" "$exe" --fix SETUP.MIX
    [ "$(cat "$work/d/SETUP.\$\$\$")" = "$(printf 'mine\r\n')" ] || fail "a SETUP.\$\$\$ there was changed"
    rm "$work/d/SETUP.\$\$\$"
    check "a SETUP.\$\$\$ there" with 73 old kept none "$W: File exists"

    # SETUP.CFG is refused for its name before any .BAK is made; SETUP.mix,
    # another file on the harness's host, would share SETUP.BAK with
    # SETUP.MIX: the second is refused.
    fresh with
    cp "$old" "$work/d/SETUP.CFG"
    run "$work/d" "$exe" --fix SETUP.CFG
    [ "$status" = 2 ] || fail "SETUP.CFG: status $status"
    same "$work/d/SETUP.CFG" "$old" && same "$work/d/SETUP.BAK" "$work/older.bak" ||
        fail "SETUP.CFG: the files are not as they should be"
    cp "$old" "$work/d/SETUP.mix"
    run "$work/d" "$exe" --fix SETUP.MIX SETUP.mix
    [ "$status" = 73 ] || fail "a shared .BAK: status $status"
    errors | grep -q 'SETUP.mix: error: cannot write the file, left as it was: SETUP.BAK already holds the old text of another file' ||
        fail "a shared .BAK: $(cat "$work/d/ERR")"
    same "$work/d/SETUP.MIX" "$new" && same "$work/d/SETUP.BAK" "$old" && same "$work/d/SETUP.mix" "$old" ||
        fail "a shared .BAK: the files are not as they should be"

    # *.MIX is expanded before the first fix: SETUP.MIX and A.MIX each once,
    # and neither the .BAK nor the .$$$ files made on the way.
    fresh without
    cp "$old" "$work/d/A.MIX"
    run "$work/d" "$exe" --fix '*.MIX'
    [ "$status" = 0 ] || fail "--fix *.MIX: status $status: $(cat "$work/d/ERR")"
    [ "$(tr -d '\r' <"$work/d/OUT" | grep -c 'rewritten with 4 fixes')" = 2 ] ||
        fail "--fix *.MIX: $(cat "$work/d/OUT")"
    same "$work/d/A.MIX" "$new" && same "$work/d/SETUP.MIX" "$new" && same "$work/d/A.BAK" "$old" &&
        same "$work/d/SETUP.BAK" "$old" || fail "--fix *.MIX: the files are not as they should be"
    [ "$failures" = 0 ] && echo "dos_fix_calls: each call failed once, with and without an older SETUP.BAK; refusals as the rule has them"
fi

if [ "$mode" = critical ]; then
    # prompt_text KIND ACCESS KEY: what DOS's prompt puts on the screen.
    prompt_text() { printf '\r\n%s %s drive C\r\nAbort, Retry, Ignore, Fail?%s\r\n' "$1" "$2" "$3"; }
    echo "| call | function | critical error | answered by | status | SETUP.MIX | SETUP.BAK | message |"
    echo "|---|---|---|---|---|---|---|---|"
    calls_of with >"$work/calls"
    raised=0
    while read -r n function which; do
        want=$(expected "$CRITICAL" "$function" "$which")
        [ -n "$want" ] || continue
        # shellcheck disable=SC2086 # the row's words, its message last
        set -- $want
        asks=$1 writes=$2 status_want=$3
        shift 3
        for kind in not-ready write-protected; do
            [ "$kind" = not-ready ] || [ "$writes" = w ] || continue
            fresh with
            run "$work/d" --stats --critical-call "$n" --critical "$kind" "$exe" --fix SETUP.MIX
            why="Drive not ready"
            [ "$kind" = not-ready ] || why="Write protect error"
            [ "$asks" = handler ] || why="Fail on INT 24"
            label="call $n (${function}h #$which), $kind"
            check "$label" with "$status_want" old kept skip "$*: $why"
            answers=$(grep '^int 24h: ' "$work/d/ERR")
            if [ "$asks" = handler ]; then
                [ "$answers" = "int 24h: Fail from the program's handler" ] ||
                    fail "$label: not one Fail from MIXCHECK's handler: ${answers:-no critical error}"
                [ ! -s "$work/d/OUT" ] || fail "$label: stdout says: $(cat "$work/d/OUT")"
            else
                [ "$answers" = "int 24h: Fail from DOS's prompt" ] ||
                    fail "$label: not one Fail at DOS's prompt: ${answers:-no critical error}"
                prompt_text "Not ready" reading F >"$work/prompt"
                same "$work/d/OUT" "$work/prompt" || fail "$label: the screen shows: $(cat "$work/d/OUT")"
            fi
            raised=$((raised + 1))
            echo "| $n | ${function}h | $kind | $asks | $row |"
        done
    done <"$work/calls"
    [ "$raised" -ge 10 ] || fail "only $raised critical errors raised"

    # The prompt answered Abort on the first read: DOS ends the program
    # there, and nothing has been changed.
    open=$(awk '$2 == "3d" { print $1; exit }' "$work/calls")
    fresh with
    run "$work/d" --critical-call "$open" --prompt-answer A "$exe" --fix SETUP.MIX
    [ "$status" = 123 ] || fail "Abort at the prompt: dosrun's status $status, not the one of an Abort"
    [ "$(what "$work/d/SETUP.MIX")" = old ] && [ "$(what "$work/d/SETUP.BAK")" = older ] ||
        fail "Abort at the prompt: the files were changed"
    prompt_text "Not ready" reading A >"$work/prompt"
    same "$work/d/OUT" "$work/prompt" || fail "Abort at the prompt: the screen shows: $(cat "$work/d/OUT")"
    # Retry, once the drive is ready: the fix goes on as if nothing was.
    fresh with
    run "$work/d" --critical-call "$open" --prompt-answer R "$exe" --fix SETUP.MIX
    check "Retry at the prompt" with 0 fixed new rewritten -
    prompt_text "Not ready" reading R >"$work/prompt"
    head -c "$(wc -c <"$work/prompt")" "$work/d/OUT" | cmp -s - "$work/prompt" ||
        fail "Retry at the prompt: the screen shows: $(cat "$work/d/OUT")"
    [ "$failures" = 0 ] && echo "dos_fix_calls: $raised critical errors, each failed cleanly; Abort and Retry at DOS's prompt"
fi

[ "$failures" = 0 ]
