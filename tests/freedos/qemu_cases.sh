#!/bin/sh
# MIXLOAD.COM on FreeDOS under QEMU, as a user runs it: from drive B:, on a
# real DOS kernel and shell loaded by SeaBIOS, with QEMU's SB16 at 0x220 or
# no card at all. Each case is one boot (qemu_run.sh): its stdout goes to
# B:\OUT.TXT, its ERRORLEVEL comes back as QEMU's exit status. Both must
# equal what build/mixload gives for the same file and arguments (LF read
# as CR LF; the SB16 answers as the simulated card `dsp` does, no card as
# `none`), and each case's own expectation.
#
# usage: qemu_cases.sh GROUP BOOT_IMG RELEASE_IMG MIXLOAD.COM HOST_MIXLOAD STEREO_MIX
#                      [HOST_MIXCHECK]
#   GROUP: examples | no_card | args | cpu | package | levels | mixcheck
#   For package and mixcheck, RELEASE_IMG is the FreeDOS package's ZIP
#   instead; mixcheck compares MIXCHECK.EXE with HOST_MIXCHECK.
# An empty BOOT_IMG skips the test (status 77).

set -u
group=$1 boot=$2 release=$3 com=$4 host=$5 stereo=$6 host_check=${7:-}
here=$(dirname "$0")
. "$here/../lib.sh"
freedos_start "$boot"

# B: for the folder case: the program and the example as SOUND\SETUP.MIX.
mkdir "$work/tree" "$work/tree/SOUND"
cp "$com" "$work/tree/MIXLOAD.COM" || fail_now "no $com"
cp "$stereo" "$work/tree/SOUND/SETUP.MIX" || fail_now "no $stereo"

# one NAME EXPECT_STATUS EXPECT_OUT QEMU_OPTIONS B_SOURCE MIXLOAD_ARGS
#   EXPECT_OUT: "N lines", or the lines the program must print, "\n"
#   between two.
#   MIXLOAD_ARGS: the DOS arguments, or "" for none. The host runs with the
#   same arguments in a folder holding the file the first one names, taken
#   from B:, and without "B:\" (and with '/' for '\'): the name that its
#   open failure names gets them back for the comparison.
one() {
    name=$1 want_status=$2 want_out=$3 options=$4 b_source=$5 arg=$6
    dir=$work/$name
    mkdir "$dir" "$dir/host"

    # shellcheck disable=SC2086 # options are words
    level=$(sh "$here/qemu_run.sh" $options "$boot" "$b_source" "$dir/B.IMG" \
        "B:\\MIXLOAD $arg > B:\\OUT.TXT") || {
        fail "$name: the QEMU run did not finish"
        return
    }
    if ! mcopy -n -i "$dir/B.IMG" ::/OUT.TXT "$dir/OUT.TXT" 2>/dev/null; then
        fail "$name: the run left no B:\\OUT.TXT"
        return
    fi

    # The host's run: the same file under the same name (.mix added, as the
    # tool adds it), and the simulated card that QEMU's card behaves as.
    card=dsp
    case " $options " in *" --no-sb16 "*) card=none ;; esac
    host_args=$(printf '%s' "$arg" | sed 's/^B:\\//; s/\\/\//g')
    host_arg=${host_args%% *}
    case $host_arg in
    *.[Mm][Ii][Xx]) dos_file=$host_arg host_file=$host_arg ;;
    *) dos_file=$host_arg.MIX host_file=$host_arg.mix ;;
    esac
    if [ -n "$host_arg" ] && mcopy -n -i "$dir/B.IMG" "::/$dos_file" "$dir/file" 2>/dev/null; then
        mkdir -p "$dir/host/$(dirname "$host_arg")"
        cp "$dir/file" "$dir/host/$host_file"
    fi
    # The words split at blanks, as DOS splits them, and none taken as a
    # file pattern ("/?" is one).
    host_status=0
    (set -f; cd "$dir/host" && MIXLOAD_CARD=$card "$host" $host_args >../host.lf) || host_status=$?
    drive=
    case $arg in 'B:\'*) drive='B:\\' ;; esac
    sed -e "/^cannot open /{ s|^cannot open |&$drive|; :a" \
        -e 's|^\(cannot open [^;/]*\)/|\1\\|; ta' -e '}' -e 's/$/\r/' "$dir/host.lf" >"$dir/host.out"

    lines=$(tr -cd '\n' <"$dir/OUT.TXT" | wc -c)
    bad=
    case $want_out in
    *" lines")
        [ "$lines" -eq "${want_out% lines}" ] || bad="$lines lines, not ${want_out% lines}" ;;
    *)
        printf '%s\n' "$want_out" | awk '{ gsub(/\\n/, "\r\n"); printf "%s\r\n", $0 }' \
            >"$dir/want.out"
        cmp -s "$dir/want.out" "$dir/OUT.TXT" || bad="not the lines \"$want_out\" in CR LF" ;;
    esac
    [ "$level" = "$want_status" ] || bad="${bad:+$bad; }ERRORLEVEL $level, not $want_status"
    [ "$host_status" = "$want_status" ] || bad="${bad:+$bad; }the host's status is $host_status"
    cmp -s "$dir/host.out" "$dir/OUT.TXT" || bad="${bad:+$bad; }stdout differs from the host's on card $card"
    if [ -n "$bad" ]; then
        fail "$name: $bad"
        echo "DOS stdout:" >&2
        od -c "$dir/OUT.TXT" | head -20 >&2
        echo "host stdout (CR LF):" >&2
        od -c "$dir/host.out" | head -20 >&2
        return
    fi
    unit=lines
    [ "$lines" -ne 1 ] || unit=line
    echo "$name: $lines $unit of stdout, ERRORLEVEL $level, as on the host"
}

case $group in
examples)
    one stereo 0 "14 lines" --sb16 "$release" 'B:\STEREO'
    one mono 0 "14 lines" --sb16 "$release" 'B:\MONO'
    one dsp 0 "14 lines" --sb16 "$release" 'B:\DSP'
    ;;
no_card)
    one no_card 3 "DSP not responding." --no-sb16 "$release" 'B:\STEREO'
    ;;
args)
    one missing_file 1 'fopen failed.\ncannot open B:\NOSUCH.mix; MIXLOAD /? for help' \
        --sb16 "$release" 'B:\NOSUCH'
    one in_a_folder 0 "14 lines" --sb16 "$work/tree" 'B:\SOUND\SETUP'
    # The file's full name, as DOS users type it: opened as it is.
    one full_name 0 "14 lines" --sb16 "$work/tree" 'B:\SOUND\SETUP.MIX'
    # No argument: the name is ".mix", which A:\, the current folder, lacks.
    one no_argument 1 'fopen failed.\ncannot open .mix; MIXLOAD /? for help' --sb16 "$release" ''
    # The help, with no card to answer had a route run; then "/?" after
    # the name, an ignored further argument.
    one help 0 "4 lines" --no-sb16 "$work/tree" '/?'
    one name_then_help 0 "14 lines" --sb16 "$work/tree" 'B:\SOUND\SETUP /?'
    ;;
cpu)
    one cpu_486 0 "14 lines" "--sb16 --cpu 486" "$release" 'B:\STEREO'
    one cpu_pentium 0 "14 lines" "--sb16 --cpu pentium" "$release" 'B:\STEREO'
    ;;
package)
    # The FreeDOS package unpacked at the root of B:, as the package tools
    # lay it out, and its example run from there.
    mkdir "$work/pkg"
    (cd "$work/pkg" && unzip -q "$release") || fail_now "cannot unpack $release"
    level=$(sh "$here/qemu_run.sh" --sb16 "$boot" "$work/pkg" "$work/P.IMG" 'B:' \
        '\BIN\MIXLOAD.COM \DOC\MIXLOAD\STEREO > \OUT.TXT') || fail_now "the QEMU run did not finish"
    mcopy -n -i "$work/P.IMG" ::/OUT.TXT "$work/OUT.TXT" || fail_now "the run left no B:\OUT.TXT"
    mkdir "$work/host"
    cp "$work/pkg/DOC/MIXLOAD/STEREO.MIX" "$work/host/STEREO.mix"
    (cd "$work/host" && MIXLOAD_CARD=dsp "$host" STEREO) | sed 's/$/\r/' >"$work/host.out"
    [ "$(wc -l <"$work/host.out")" -eq 14 ] || fail_now "the host printed $(wc -l <"$work/host.out") lines"
    cmp -s "$work/host.out" "$work/OUT.TXT" || {
        od -c "$work/OUT.TXT" | head -20 >&2
        fail_now "\BIN\MIXLOAD.COM \DOC\MIXLOAD\STEREO printed other than the host"
    }
    [ "$level" = 0 ] || fail_now "\BIN\MIXLOAD.COM \DOC\MIXLOAD\STEREO left ERRORLEVEL $level"
    echo "package: 14 lines of stdout, ERRORLEVEL 0, as on the host"
    ;;
mixcheck)
    # The FreeDOS package unpacked at the root of B:, with STERIO.MIX made
    # from its STEREO.MIX with the typo. In B:\DOC\MIXLOAD, with B:\BIN on
    # the PATH, MIXCHECK is typed as the manual types it; stdout and the
    # ERRORLEVEL must be build/mixcheck's (MIXCHECK_DOS=1) on the same bytes under the name
    # typed (/? is the host's --help). Then the name rule on FreeDOS's own
    # file calls: STEREO checks STEREO.MIX, named as the rule makes it
    # (STEREO.mix on the host); SOUND.CFG, with no SOUND.CFG.mix (a name
    # FreeDOS must find missing), is checked itself, with MX113.
    [ -n "$host_check" ] || fail_now "no HOST_MIXCHECK"
    mkdir "$work/pkg"
    (cd "$work/pkg" && unzip -q "$release") || fail_now "cannot unpack $release"
    docs=$work/pkg/DOC/MIXLOAD
    sed '1s/^stereo on/sterio on/' "$docs/STEREO.MIX" >"$docs/STERIO.MIX"
    cmp -s "$docs/STEREO.MIX" "$docs/STERIO.MIX" && fail_now "no sterio in STERIO.MIX"
    cp "$docs/STEREO.MIX" "$docs/SOUND.CFG"
    set -f   # "/?" is no file pattern
    for run in "STEREO.MIX 0" "STERIO.MIX 1" "/? 0" "STEREO 0" "SOUND.CFG 1"; do
        arg=${run% *} want=${run#* }
        dir=$work/mc${want}_$(printf '%s' "$arg" | tr -cd 'A-Z')
        mkdir "$dir"
        level=$(sh "$here/qemu_run.sh" --no-sb16 "$boot" "$work/pkg" "$dir/B.IMG" 'B:' \
            'cd \DOC\MIXLOAD' 'PATH B:\BIN' "MIXCHECK $arg > B:\OUT.TXT") || {
            fail "MIXCHECK $arg: the QEMU run did not finish"
            continue
        }
        if ! mcopy -n -i "$dir/B.IMG" ::/OUT.TXT "$dir/OUT.TXT" 2>/dev/null; then
            fail "MIXCHECK $arg: the run left no B:\OUT.TXT"
            continue
        fi
        mkdir "$dir/host"
        host_args=$arg
        case $arg in
        '/?') host_args=--help ;;
        *.*) cp "$docs/$arg" "$dir/host/$arg" ;;
        *) cp "$docs/$arg.MIX" "$dir/host/$arg.mix" ;;
        esac
        host_status=0
        (cd "$dir/host" && MIXCHECK_DOS=1 "$host_check" "$host_args" >../host.lf 2>../host.err) ||
            host_status=$?
        sed 's/$/\r/' "$dir/host.lf" >"$dir/host.out"
        bad=
        [ "$level" = "$want" ] || bad="ERRORLEVEL $level, not $want"
        [ "$host_status" = "$want" ] || bad="${bad:+$bad; }the host's status is $host_status"
        [ ! -s "$dir/host.err" ] || bad="${bad:+$bad; }the host wrote to stderr"
        [ -s "$dir/host.lf" ] || bad="${bad:+$bad; }the host printed nothing"
        cmp -s "$dir/host.out" "$dir/OUT.TXT" || bad="${bad:+$bad; }stdout differs from the host's"
        if [ -n "$bad" ]; then
            fail "MIXCHECK $arg: $bad"
            diff "$dir/host.out" "$dir/OUT.TXT" | head -20 >&2
            continue
        fi
        echo "MIXCHECK $arg: $(wc -l <"$dir/OUT.TXT") lines of stdout, ERRORLEVEL $level, as on the host"
        # What the screen would show, for the record.
        [ "$arg" != STERIO.MIX ] || tr -d '\r' <"$dir/OUT.TXT" | sed 's/^/    /'
    done
    set +f
    ;;
levels)
    # The runner itself on levels that QEMU's 8-bit status alone cannot
    # tell from 0 and 127 (2N+1 wraps): a program that only exits with N
    # (mov ax,4C00h+N; int 21h).
    mkdir "$work/levels"
    for n in 128 255; do
        printf "\270$(printf '\\%03o' $n)\114\315\041" >"$work/levels/EXIT$n.COM"
        got=$(sh "$here/qemu_run.sh" "$boot" "$work/levels" "$work/L.IMG" "B:\\EXIT$n") || {
            fail "levels: the run of EXIT$n did not finish"
            continue
        }
        if [ "$got" != $n ]; then
            fail "levels: EXIT$n gave ERRORLEVEL $got"
        else
            echo "EXIT$n: ERRORLEVEL $got"
        fi
    done
    ;;
*)
    fail_now "unknown group $group"
    ;;
esac

[ $failures -eq 0 ] || exit 1
