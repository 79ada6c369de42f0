#!/bin/sh
# Runs the MIXCHECK command lines of MIXLOAD.TXT's "CHECKING A MIX FILE" in
# DOSBox, as the section shows them: in C:\SOUND, with SETUP.MIX as the
# section has it before each one. Each example there is a block that
# starts with the prompt, "    C:\SOUND>COMMAND", and goes on with what
# MIXCHECK prints. For each block:
#   - what MIXCHECK.EXE prints in DOSBox, wrapped as the section says (a
#     line wider than the page broken at its last blank that fits, the
#     rest indented by two), must be the block's lines; a line "..." in a
#     block stands for whole lines left out;
#   - the ERRORLEVEL it leaves must be the first "leave(s) ERRORLEVEL N"
#     of the text after the block;
#   - stdout and the status must be build/mixcheck's (MIXCHECK_DOS=1) for the same file
#     and command (CR LF for LF; /? is the host's --help).
# A block whose state is marked :screen shows the screen, the lines to
# stderr among them: its lines are build/mixcheck's stdout and stderr as
# one stream, in the order written (differential.mixcheck_dos.tree holds
# MIXCHECK.EXE's screen to that), and DOSBox's stdout is still the
# host's stdout.
# Besides: --fix keeps the old text in SETUP.BAK in place of an older one,
# leaves the file without its comment, its first line empty, which then
# checks clean; a refused --fix changes nothing and makes no SETUP.BAK;
# the lines name the file as typed; the program's name works in small
# letters.
#
# usage: manual_check.sh DOSBOX MIXCHECK.EXE HOST_MIXCHECK MANUAL EXAMPLES_DIR

set -u
. "$(dirname "$0")/../lib.sh"
dosbox=$1 exe=$2 host=$3 manual=$4 examples=$5
case $host in /*) ;; *) host=$(pwd)/$host ;; esac

make_work

# The page's width for a block's lines, less their indent of 4.
WIDTH=74

# The files SETUP.MIX is made from, with the package's CR LF line ends:
# the copy of STEREO.MIX, the "sterio" typo, a comment above the header.
mkdir "$work/states"
sed 's/$/\r/' "$examples/stereo.mix" >"$work/states/CLEAN.MIX" || exit 1
sed '1s/^stereo on/sterio on/' "$work/states/CLEAN.MIX" >"$work/states/STERIO.MIX"
{ printf '; my levels\r\n'; cat "$work/states/CLEAN.MIX"; } >"$work/states/COMMENT.MIX"
printf 'an older backup\r\n' >"$work/states/OLD.BAK"
cmp -s "$work/states/CLEAN.MIX" "$work/states/STERIO.MIX" && fail "no sterio in the copy of the example"

# The section's blocks, in order, with the file each runs on ("-" for
# none). The section must hold these commands, in this order.
BLOCKS='CLEAN MIXCHECK SETUP.MIX
STERIO MIXCHECK SETUP.MIX
COMMENT MIXCHECK SETUP.MIX
- MIXCHECK --explain
- MIXCHECK --explain MX101
- MIXCHECK /?
COMMENT MIXCHECK --fix SETUP.MIX
STERIO MIXCHECK --fix SETUP.MIX
CLEAN:screen MIXCHECK SETUP.MIX MISSING.MIX
CLEAN:screen MIXCHECK SETUP.MIX MISSING.MIX --levle'

# The section, cut into block N's command (cmdN), its lines (showN, the
# indent of 4 taken off) and the ERRORLEVEL the text after it gives
# (levelN); prose.txt holds the section's text, blocks left out.
mkdir "$work/manual"
awk -v out="$work/manual" '
    function end_block(    i) {
        if (!inblock) return
        while (n > 0 && lines[n] == "") n--
        for (i = 1; i <= n; i++) print lines[i] > (out "/show" blocks)
        close(out "/show" blocks)
        if (n == 0) printf "" > (out "/show" blocks)
        inblock = 0
        text = text " \001" blocks "\001 "
    }
    /^[A-Z][A-Z ."]*$/ { if (insection) { end_block(); done = 1; exit } }
    $0 == "CHECKING A MIX FILE" { insection = 1; next }
    !insection { next }
    /^    C:\\SOUND>/ {
        end_block()
        blocks++
        print substr($0, 14) > (out "/cmd" blocks)
        close(out "/cmd" blocks)
        inblock = 1; n = 0
        next
    }
    inblock && ($0 == "" || /^    /) { lines[++n] = substr($0, 5); next }
    { end_block(); if ($0 != "") text = text " " $0 }
    END {
        end_block()
        if (!insection) exit 1
        for (b = 1; b <= blocks; b++) {
            rest = substr(text, index(text, "\001" b "\001"))
            gsub(/\001[0-9]+\001/, " ", rest)
            gsub(/  +/, " ", rest)
            level = ""
            if (match(rest, /leaves? ERRORLEVEL [0-9]+/)) {
                level = substr(rest, RSTART, RLENGTH)
                sub(/.* /, "", level)
            }
            print level > (out "/level" b)
            close(out "/level" b)
        }
        print text > (out "/prose.txt")
        print blocks > (out "/count")
    }' "$manual" || fail_now "no section CHECKING A MIX FILE in $manual"

count=$(cat "$work/manual/count")
want_count=$(printf '%s\n' "$BLOCKS" | wc -l)
commands=$(i=1; while [ "$i" -le "$count" ]; do cat "$work/manual/cmd$i"; i=$((i + 1)); done)
if [ "$commands" != "$(printf '%s\n' "$BLOCKS" | cut -d' ' -f2-)" ]; then
    echo "FAIL: the section's commands are:
$commands
this test runs:
$(printf '%s\n' "$BLOCKS" | cut -d' ' -f2-)" >&2
    exit 1
fi
[ "$count" -eq "$want_count" ] || fail_now "$count blocks, expected $want_count"

# The sentences that the extra runs below check, as the section has them.
for sentence in 'MIXCHECK SETUP.MIX leaves ERRORLEVEL 0 on it' \
        'its first line left empty' 'no SETUP.BAK is made' \
        'The old text is kept in SETUP.BAK, in place of an older SETUP.BAK' \
        "with the file's name as typed" "DOS takes a program's name in any letter case"; do
    grep -qF "$sentence" "$work/manual/prose.txt" || fail "the section does not say \"$sentence\""
done

# The DOSBox run: one batch for every block, each with its SETUP.MIX.
drive=$work/c
mkdir "$drive" "$drive/SOUND" "$drive/STATES"
cp "$exe" "$drive/SOUND/MIXCHECK.EXE" || exit 1
cp "$work/states/"* "$drive/STATES/"
{
    printf '@echo off\r\nC:\r\ncd \\SOUND\r\n'
    i=0
    printf '%s\n' "$BLOCKS" | while read -r state command; do
        i=$((i + 1))
        state=${state%:screen}
        printf 'if exist SETUP.BAK del SETUP.BAK\r\n'
        [ "$state" = - ] || printf 'copy C:\\STATES\\%s.MIX SETUP.MIX\r\n' "$state"
        # The --fix of the comment finds an older SETUP.BAK there.
        [ "$i" -ne 7 ] || printf 'copy C:\\STATES\\OLD.BAK SETUP.BAK\r\n'
        printf '%s > C:\\OUT%d.TXT\r\n' "$command" "$i"
        errorlevel_to "R$i" "C:\\RC$i.TXT"
        if [ "$i" -eq 7 ]; then
            printf 'copy SETUP.MIX C:\\FIXED7.MIX\r\ncopy SETUP.BAK C:\\BAK7.TXT\r\n'
            printf 'MIXCHECK SETUP.MIX > C:\\AFTER7.TXT\r\n'
            errorlevel_to A7 'C:\RCA7.TXT'
        fi
        # A check changes no file; a refused --fix neither, nor makes a
        # SETUP.BAK.
        [ "$state" = - ] || [ "$i" -eq 7 ] || printf 'copy SETUP.MIX C:\\KEPT%d.MIX\r\n' "$i"
        [ "$i" -ne 8 ] || printf 'if exist SETUP.BAK copy SETUP.BAK C:\\MADE8.BAK\r\n'
    done
    # The file's name as typed, and the program's name in small letters.
    printf 'copy C:\\STATES\\STERIO.MIX SETUP.MIX\r\nmixcheck setup.mix > C:\\TYPED.TXT\r\n'
    errorlevel_to T 'C:\RCT.TXT'
    printf 'exit\r\n'
} >"$drive/TEST.BAT"
run_dosbox "$dosbox" "$work" "$drive/TEST.BAT"
[ $failures -eq 0 ] || exit 1

# wrap: a file's lines as the section shows them, each tagged L (a line of
# its own) or C (the rest of the line above).
wrap() {
    tr -d '\r' <"$1" | awk -v W=$WIDTH '{
        line = $0; tag = "L"
        while (length(line) > (tag == "L" ? W : W - 2)) {
            limit = tag == "L" ? W : W - 2
            cut = 0
            for (i = limit + 1; i > 1; i--) if (substr(line, i, 1) == " ") { cut = i; break }
            if (!cut) break
            print tag "\t" (tag == "L" ? "" : "  ") substr(line, 1, cut - 1)
            line = substr(line, cut + 1); tag = "C"
        }
        print tag "\t" (tag == "L" ? "" : "  ") line
    }'
}

# shown_as SHOWN WRAPPED: 0 when the block's lines are the wrapped output,
# or, around a line "...", its first and its last whole lines.
shown_as() {
    awk -F '\t' 'NR == FNR { shown[++s] = $0; if ($0 == "...") { gap++; at = s }; next }
        { tag[++w] = $1; text[w] = $2 }
        END {
            if (gap > 1) exit 1
            if (!gap) {
                if (s != w) exit 1
                for (i = 1; i <= s; i++) if (shown[i] != text[i]) exit 1
                exit 0
            }
            head = at - 1; tail = s - at
            if (head + tail >= w) exit 1
            for (i = 1; i <= head; i++) if (shown[i] != text[i]) exit 1
            for (i = 1; i <= tail; i++) if (shown[at + i] != text[w - tail + i]) exit 1
            if (tag[head + 1] != "L" || tag[w - tail + 1] != "L") exit 1
            exit 0
        }' "$1" "$2"
}

level_of() {  # FILE: the ERRORLEVEL the batch wrote there
    [ -f "$1" ] && tr -d '\r\n ' <"$1"
}

# host NAME STATE ARGS...: build/mixcheck in a folder of its own holding
# SETUP.MIX as STATE (or the name given to NAME), its stdout in CR LF in
# $work/host/NAME.out, its status in NAME.status, its folder NAME.dir.
# A STATE marked :screen may write to stderr: stdout and stderr as one
# stream, in CR LF, are then in NAME.screen.
host_run() {
    name=$1 state=${2%:screen} file=SETUP.MIX screen=
    [ "$2" = "$state" ] || screen=1
    shift 2
    case $name in typed) file=setup.mix ;; esac
    dir=$work/host/$name.dir
    mkdir -p "$dir"
    [ "$state" = - ] || cp "$work/states/$state.MIX" "$dir/$file"
    status=0
    (cd "$dir" && MIXCHECK_DOS=1 "$host" "$@" >../"$name.lf" 2>../"$name.err") || status=$?
    echo "$status" >"$work/host/$name.status"
    sed 's/$/\r/' "$work/host/$name.lf" >"$work/host/$name.out"
    if [ -n "$screen" ]; then
        (cd "$dir" && MIXCHECK_DOS=1 "$host" "$@" >../"$name.both" 2>&1)
        sed 's/$/\r/' "$work/host/$name.both" >"$work/host/$name.screen"
        [ -s "$work/host/$name.err" ] || fail "$name: a screen block, and nothing on stderr"
    else
        [ ! -s "$work/host/$name.err" ] || fail "$name: the host wrote to stderr: $(cat "$work/host/$name.err")"
    fi
}

mkdir -p "$work/host"
i=0
printf '%s\n' "$BLOCKS" >"$work/blocks"
while read -r state command; do
    i=$((i + 1))
    set -f
    # shellcheck disable=SC2086 # the command's words
    set -- ${command#MIXCHECK}
    set +f
    [ "$*" != "/?" ] || set -- --help
    host_run "block$i" "$state" "$@"
    out=$drive/OUT$i.TXT
    what="block $i ($command)"
    if [ ! -f "$out" ]; then
        fail "$what: DOSBox left no OUT$i.TXT"
        continue
    fi
    cmp -s "$work/host/block$i.out" "$out" ||
        fail "$what: DOSBox printed other than the host:
$(diff "$work/host/block$i.out" "$out" | head -20)"
    shown=$out printed="MIXCHECK.EXE printed"
    if [ -f "$work/host/block$i.screen" ]; then
        shown=$work/host/block$i.screen printed="the screen shows"
    fi
    wrap "$shown" >"$work/wrapped$i"
    [ -z "$(awk -F '\t' -v W=$WIDTH 'length($2) > W' "$work/wrapped$i")" ] ||
        fail "$what: a line cannot be broken at a blank within $WIDTH columns"
    shown_as "$work/manual/show$i" "$work/wrapped$i" ||
        fail "$what: the section shows:
$(cat "$work/manual/show$i")
$printed, wrapped:
$(cut -f2 "$work/wrapped$i")"
    level=$(level_of "$drive/RC$i.TXT")
    said=$(cat "$work/manual/level$i")
    [ -n "$said" ] || fail "$what: the text after the block gives no ERRORLEVEL"
    [ "$level" = "$said" ] || fail "$what: ERRORLEVEL ${level:-none}, the section says $said"
    [ "$level" = "$(cat "$work/host/block$i.status")" ] ||
        fail "$what: ERRORLEVEL ${level:-none}, the host's status $(cat "$work/host/block$i.status")"
done <"$work/blocks"

# The --fix of block 7: the fixed file is the host's, the comment's line
# left empty; the old text is in SETUP.BAK in place of the older one; the
# file then checks with ERRORLEVEL 0.
{ printf '\r\n'; cat "$work/states/CLEAN.MIX"; } >"$work/fixed.expected"
cmp -s "$work/fixed.expected" "$drive/FIXED7.MIX" ||
    fail "after --fix SETUP.MIX is not the file without its comment, its first line empty"
cmp -s "$work/host/block7.dir/SETUP.MIX" "$drive/FIXED7.MIX" ||
    fail "after --fix SETUP.MIX is not what the host's --fix made"
cmp -s "$work/states/COMMENT.MIX" "$drive/BAK7.TXT" ||
    fail "after --fix SETUP.BAK does not hold the old text"
[ "$(level_of "$drive/RCA7.TXT")" = 0 ] ||
    fail "MIXCHECK SETUP.MIX after the fix: ERRORLEVEL $(level_of "$drive/RCA7.TXT"), not 0"
cp "$work/fixed.expected" "$work/states/FIXED.MIX"
host_run after7 FIXED SETUP.MIX
cmp -s "$work/host/after7.out" "$drive/AFTER7.TXT" ||
    fail "MIXCHECK SETUP.MIX after the fix printed other than the host"

# Each block with a file but the fix left SETUP.MIX as it was; the
# refused --fix of block 8 made no SETUP.BAK, and nothing in C:\SOUND is
# left but the program and SETUP.MIX (no temporary file).
i=0
while read -r state command; do
    i=$((i + 1))
    state=${state%:screen}
    [ "$state" = - ] || [ "$i" -eq 7 ] || cmp -s "$work/states/$state.MIX" "$drive/KEPT$i.MIX" ||
        fail "block $i ($command) changed SETUP.MIX"
done <"$work/blocks"
[ ! -e "$drive/MADE8.BAK" ] && [ ! -e "$drive/SOUND/SETUP.BAK" ] || fail "the refused --fix made a SETUP.BAK"
left=$(cd "$drive/SOUND" && ls | tr '\n' ' ')
[ "$left" = "MIXCHECK.EXE SETUP.MIX " ] || fail "C:\\SOUND holds $left"
cmp -s "$work/states/STERIO.MIX" "$work/host/block8.dir/SETUP.MIX" ||
    fail "the host's refused --fix changed the file"

# The name as typed, in small letters, and the program's name so too.
host_run typed STERIO setup.mix
cmp -s "$work/host/typed.out" "$drive/TYPED.TXT" ||
    fail "mixcheck setup.mix printed other than the host on setup.mix"
grep -q '^setup\.mix:1:1: warning: ' "$drive/TYPED.TXT" ||
    fail "mixcheck setup.mix does not name the file as typed"
[ "$(level_of "$drive/RCT.TXT")" = 1 ] || fail "mixcheck setup.mix: ERRORLEVEL $(level_of "$drive/RCT.TXT"), not 1"

[ $failures -eq 0 ] || exit 1
echo "DOSBox: the $count MIXCHECK command lines of CHECKING A MIX FILE printed what it shows, with its ERRORLEVELs"
