#!/bin/sh
# Runs MIXLOAD.COM from the package's floppy image in DOSBox: the image is
# mounted as drive A: with imgmount, and A:\MIXLOAD runs each example from
# A:, writing its output and the ERRORLEVEL it left to the C: folder.
# DOSBox's card has no register-port chip, so the tool takes the DSP
# route; the host build on its simulated DSP card, given the same file
# from the image, says what that route prints.
#
# usage: dosbox_image.sh DOSBOX IMG HOST_MIXLOAD MCOPY

set -u
. "$(dirname "$0")/../lib.sh"
dosbox=$1 img=$2 host=$3 mcopy=$4

make_work
drive=$work/c
mkdir "$drive" "$work/host"
# A copy, so that nothing DOSBox does can reach the build's image.
cp "$img" "$work/FLOPPY.IMG" || fail_now "no $img"

EXAMPLES="STEREO MONO"
{
    printf '@echo off\r\n'
    printf 'imgmount a %s -t floppy\r\n' "$work/FLOPPY.IMG"
    for name in $EXAMPLES; do
        printf 'A:\\MIXLOAD A:\\%s > C:\\%s.OUT\r\n' "$name" "$name"
        errorlevel_to "$name" "C:\\$name.RC"
    done
    printf 'exit\r\n'
} >"$drive/TEST.BAT"

run_dosbox "$dosbox" "$work" "$drive/TEST.BAT" || exit 1

for name in $EXAMPLES; do
    MTOOLS_SKIP_CHECK=1 HOME=$work "$mcopy" -n -i "$img" "::$name.MIX" "$work/host/$name.mix" ||
        fail_now "$name.MIX is not on the image"
    (cd "$work/host" && MIXLOAD_CARD=dsp "$host" "$name" >"$name.lf") ||
        fail_now "the host build failed on $name.MIX"
    sed 's/$/\r/' "$work/host/$name.lf" >"$work/$name.expected"
    [ "$(wc -l <"$work/$name.expected")" -eq 14 ] ||
        fail_now "the host build printed $(wc -l <"$work/$name.expected") lines for $name.MIX, not 14"

    if [ ! -f "$drive/$name.OUT" ]; then
        fail "A:\\MIXLOAD A:\\$name left no output; DOSBox said:"
        cat "$work/dosbox.log" >&2
    elif ! cmp -s "$work/$name.expected" "$drive/$name.OUT"; then
        fail "A:\\MIXLOAD A:\\$name printed:"
        od -c "$drive/$name.OUT" | head -20 >&2
        echo "expected:" >&2
        od -c "$work/$name.expected" | head -20 >&2
    fi
    level=$(tr -d '\r\n ' <"$drive/$name.RC" 2>/dev/null)
    if [ "$level" != 0 ]; then
        fail "A:\\MIXLOAD A:\\$name left ERRORLEVEL '$level', expected 0"
    fi
done

[ $failures -eq 0 ] || exit 1
echo "DOSBox: A:\\MIXLOAD ran both examples from the mounted image as expected"
