#!/bin/sh
# The exit statuses of MIXLOAD must be the same, in the same order, in the
# man page's EXIT STATUS and the DOS manual's EXIT STATUS, which own them
# (the README points at the manual). The examples STEREO.MIX and DSP.MIX
# must each appear whole, line for line, in the DOS manual. mixcheck(1) and `mixcheck
# --help` must name the same exit statuses (the man page's EXIT STATUS,
# the help's "Exit status:" text) and the same options (the man page's
# option list, the help's table), each missing from either one told.
# The DOS manual opens with its QUICK START, which ends within the first
# screen that MORE shows (24 lines, title included); its COPY, EDIT and
# AUTOEXEC.BAT lines are those of CALLING IT FROM AUTOEXEC.BAT, which
# DOSBox runs (dosbox_manual_example), and it names MIXCHECK --card, both
# examples, the emulators' SB16, "> FILE" and "| MORE".
#
# usage: docs_in_step.sh MIXLOAD.1 MANUAL EXAMPLES_DIR MIXCHECK.1 MIXCHECK

set -u
. "$(dirname "$0")/../lib.sh"
man=$1 manual=$2 examples=$3 checker_man=$4 checker=$5

man_statuses=$(awk '/^\.Sh / { in_section = ($0 == ".Sh EXIT STATUS") }
                    in_section && /^\.It [0-9]+$/ { print $2 }' "$man" | tr '\n' ' ')
manual_statuses=$(awk '/^[A-Z][A-Z ."]*$/ { in_section = ($0 == "EXIT STATUS") }
                       in_section && /^  [0-9]+  / { print $1 }' "$manual" | tr '\n' ' ')

[ -n "$man_statuses" ] || fail "no exit status list found in $man"
[ "$manual_statuses" = "$man_statuses" ] ||
    fail "$manual lists the exit statuses '$manual_statuses', $man '$man_statuses'"

# Each example's lines, each indented by 4, one after the other in MANUAL.
for example in "$examples/stereo.mix" "$examples/dsp.mix"; do
    awk 'NR == FNR { want[n++] = "    " $0; next }
        { if ($0 == want[got]) got++; else got = ($0 == want[0]); if (got == n) found = 1 }
        END { exit !found }' "$example" "$manual" ||
        fail "$manual does not hold $example whole, indented by 4"
done

# in_step WHAT A_NAME A_LIST B_NAME B_LIST: the two lists, one item a line,
# hold the same items; each one missing from either is told.
in_step() {
    [ -n "$3" ] || fail "no $1 found in $2"
    [ -n "$5" ] || fail "no $1 found in $4"
    printf '%s\n' "$3" | sort -u >"$work/a"
    printf '%s\n' "$5" | sort -u >"$work/b"
    for item in $(comm -23 "$work/a" "$work/b"); do fail "$2 has the $1 $item, $4 has not"; done
    for item in $(comm -13 "$work/a" "$work/b"); do fail "$4 has the $1 $item, $2 has not"; done
}

# The quick start: the first heading, its last line within line 24.
first_heading=$(awk '/^[A-Z][A-Z ."]*$/ { print; exit }' "$manual")
[ "$first_heading" = "QUICK START" ] || fail "$manual opens with $first_heading, not QUICK START"
quick=$(awk '/^[A-Z][A-Z ."]*$/ { section = $0 } section == "QUICK START" && NF { print NR ": " $0 }' "$manual")
last=$(printf '%s\n' "$quick" | tail -n 1 | cut -d: -f1)
[ -n "$last" ] && [ "$last" -le 24 ] ||
    fail "the quick start of $manual ends on line $last, past the first screen of 24"
calling=$(awk '/^[A-Z][A-Z ."]*$/ { section = $0 } section == "CALLING IT FROM AUTOEXEC.BAT"' "$manual")
for line in 'COPY STEREO.MIX C:\SOUND\SETUP.MIX' 'EDIT C:\SOUND\SETUP.MIX' \
            'C:\SOUND\MIXLOAD C:\SOUND\SETUP.MIX'; do
    printf '%s\n' "$quick" | grep -qF "$line" || fail "the quick start has no line $line"
    printf '%s\n' "$calling" | grep -qxF "    $line" ||
        fail "CALLING IT FROM AUTOEXEC.BAT has no line $line, which the quick start shows"
done
for words in 'MIXCHECK --card' STEREO.MIX DSP.MIX 'DOSBox, QEMU and Bochs' '> CHECK.TXT' '| MORE' \
             'MIXLOAD /16' 'MIXCHECK --route sb16' \
             'FDAUTO.BAT'; do
    printf '%s\n' "$quick" | grep -qF -- "$words" || fail "the quick start does not name $words"
done

make_work
"$checker" --help >"$work/help" || fail_now "$checker --help failed"
# The help's statuses: the numbers that begin a part of its "Exit status:"
# text, parts ending at ", ", ": " or ". ".
help_statuses=$(sed -n '/^Exit status:/,$p' "$work/help" | awk '
    { text = text " " $0 }
    END {
        n = split(text, parts, /[,:.] /)
        for (i = 1; i <= n; i++)
            if (match(parts[i], /^ *[0-9]+ /)) print parts[i] + 0
    }')
checker_man_statuses=$(awk '/^\.Sh / { in_section = ($0 == ".Sh EXIT STATUS") }
                            in_section && /^\.It [0-9]+$/ { print $2 }' "$checker_man")
in_step "exit status" "$checker_man" "$checker_man_statuses" "mixcheck --help" "$help_statuses"
# The options: the man page's ".It Fl -NAME" lines, the help's table rows.
checker_man_options=$(awk '/^\.It Fl -[a-z]/ { print "-" $3 }' "$checker_man")
help_options=$(grep -o '^  --[a-z]*' "$work/help" | tr -d ' ')
in_step option "$checker_man" "$checker_man_options" "mixcheck --help" "$help_options"

[ $failures -eq 0 ] || exit 1
echo "exit statuses in step: $man_statuses; both examples whole in the manual;" \
    "the quick start ends on line $last;" \
    "mixcheck(1) and --help: statuses" $(printf '%s\n' $help_statuses | sort -n -u) \
    "and options" $help_options
