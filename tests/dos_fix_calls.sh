#!/bin/sh
# --fix in MIXCHECK.EXE as DOS programs do it, each of its DOS calls
# failed in turn. A run of `MIXCHECK --fix SETUP.MIX`, with an older
# SETUP.BAK there, makes N INT 21h calls; for each n in 1..N the harness
# fails call n as DOS fails it (--fail-call), and afterwards SETUP.MIX must
# hold either its old text (status 66 or 73, "left as it was") or the
# fixed text with SETUP.BAK holding the old one (status 0); or, when the
# message says so, SETUP.BAK alone holds the old text. Never neither,
# never a part of either, never a SETUP.$$$ left behind; the harness fails
# a run that does not put INT 23h and 24h back. Then the refusals: a
# read-only file, two files of one run that would share a .BAK, and a
# wildcard expanded in full before the first file is fixed. Prints the
# table of failed calls.
# usage: dos_fix_calls.sh DOSRUN MIXCHECK.EXE FIX_DIR
set -u
. "$(dirname "$0")/lib.sh"
dosrun=$1 exe=$2 fixes=$3
# shellcheck disable=SC2016 # run at exit, by the trap
make_work 'chmod -R u+w "$work"'

old=$fixes/case_crlf.mix
new=$fixes/case_crlf.fixed
printf 'stereo on\r\n' >"$work/older.bak"

# run DIR ARGS...: MIXCHECK in DIR; stdout in DIR/OUT, stderr in DIR/ERR.
run() {
    dir=$1
    shift
    (cd "$dir" && "$dosrun" "$@" </dev/null >OUT 2>ERR)
    status=$?
}

fresh() {
    rm -rf "$work/d"
    mkdir "$work/d"
    cp "$old" "$work/d/SETUP.MIX"
    cp "$work/older.bak" "$work/d/SETUP.BAK"
}

same() { cmp -s "$1" "$2"; }

fresh
run "$work/d" --stats "$exe" --fix SETUP.MIX
[ "$status" = 0 ] || fail "the run without a failure gave $status: $(cat "$work/d/ERR")"
same "$work/d/SETUP.MIX" "$new" || fail "the run without a failure did not write the fixed text"
same "$work/d/SETUP.BAK" "$old" || fail "the run without a failure did not keep the old text"
calls=$(sed -n 's/^int 21h calls: \([0-9]*\):.*/\1/p' "$work/d/ERR")
names=$(sed -n 's/^int 21h calls: [0-9]*: //p' "$work/d/ERR")
[ "${calls:-0}" -ge 15 ] || fail "only ${calls:-0} calls in a --fix"

echo "| call | function | status | SETUP.MIX | SETUP.BAK | message |"
echo "|---|---|---|---|---|---|"
n=1
for function in $names; do
    fresh
    run "$work/d" --fail-call "$n" "$exe" --fix SETUP.MIX
    mix=missing bak=missing
    [ ! -f "$work/d/SETUP.MIX" ] || mix=other
    [ ! -f "$work/d/SETUP.BAK" ] || bak=other
    same "$work/d/SETUP.MIX" "$old" && mix=old
    same "$work/d/SETUP.MIX" "$new" && mix=fixed
    same "$work/d/SETUP.BAK" "$old" && bak=old
    same "$work/d/SETUP.BAK" "$work/older.bak" && bak=older
    message=$(tr -d '\r' <"$work/d/ERR" | head -1)
    echo "| $n | ${function}h | $status | $mix | $bak | ${message:--} |"
    case $status:$mix:$bak in
    0:fixed:old) ;;
    66:old:* | 73:old:*)
        [ "$status" = 66 ] || grep -q 'left as it was' "$work/d/ERR" ||
            fail "call $n ($function): left as it was, but the message does not say so" ;;
    73:missing:old)
        grep -q 'its old text is now SETUP.BAK' "$work/d/ERR" ||
            fail "call $n ($function): the old text is in SETUP.BAK, and the message does not say so" ;;
    *) fail "call $n ($function): status $status, SETUP.MIX $mix, SETUP.BAK $bak: $(cat "$work/d/ERR")" ;;
    esac
    [ ! -f "$work/d/SETUP.\$\$\$" ] || fail "call $n ($function): SETUP.\$\$\$ left behind"
    n=$((n + 1))
done

# A read-only file is refused and left as it is.
fresh
chmod a-w "$work/d/SETUP.MIX"
run "$work/d" "$exe" --fix SETUP.MIX
[ "$status" = 73 ] || fail "a read-only file: status $status"
grep -q 'SETUP.MIX: error: cannot write the file, left as it was: Permission denied' "$work/d/ERR" ||
    fail "a read-only file: $(cat "$work/d/ERR")"
same "$work/d/SETUP.MIX" "$old" && same "$work/d/SETUP.BAK" "$work/older.bak" ||
    fail "a read-only file was changed"

# SETUP.CFG is refused for its name before any .BAK is made; SETUP.mix,
# another file on the harness's host, would share SETUP.BAK with SETUP.MIX:
# the second is refused.
fresh
cp "$old" "$work/d/SETUP.CFG"
run "$work/d" "$exe" --fix SETUP.CFG
[ "$status" = 2 ] || fail "SETUP.CFG: status $status"
same "$work/d/SETUP.CFG" "$old" && same "$work/d/SETUP.BAK" "$work/older.bak" ||
    fail "SETUP.CFG: the files are not as they should be"
cp "$old" "$work/d/SETUP.mix"
run "$work/d" "$exe" --fix SETUP.MIX SETUP.mix
[ "$status" = 73 ] || fail "a shared .BAK: status $status"
grep -q 'SETUP.mix: error: cannot write the file, left as it was: SETUP.BAK already holds the old text of another file' \
    "$work/d/ERR" || fail "a shared .BAK: $(cat "$work/d/ERR")"
same "$work/d/SETUP.MIX" "$new" && same "$work/d/SETUP.BAK" "$old" && same "$work/d/SETUP.mix" "$old" ||
    fail "a shared .BAK: the files are not as they should be"

# *.MIX is expanded before the first fix: SETUP.MIX and A.MIX each once,
# and neither the .BAK nor the .$$$ files made on the way.
fresh
rm "$work/d/SETUP.BAK"
cp "$old" "$work/d/A.MIX"
run "$work/d" "$exe" --fix '*.MIX'
[ "$status" = 0 ] || fail "--fix *.MIX: status $status: $(cat "$work/d/ERR")"
[ "$(tr -d '\r' <"$work/d/OUT" | grep -c 'rewritten with 4 fixes')" = 2 ] ||
    fail "--fix *.MIX: $(cat "$work/d/OUT")"
same "$work/d/A.MIX" "$new" && same "$work/d/SETUP.MIX" "$new" && same "$work/d/A.BAK" "$old" &&
    same "$work/d/SETUP.BAK" "$old" || fail "--fix *.MIX: the files are not as they should be"

[ "$failures" = 0 ] && echo "dos_fix_calls: $calls calls each failed once; refusals as expected"
[ "$failures" = 0 ]
