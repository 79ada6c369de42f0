#!/bin/sh
# Checks what the DOS package holds. The ZIP and the floppy image must each
# list exactly the package's files in the package's order, hold the same
# bytes, and carry the build's MIXLOAD.COM and MIXCHECK.EXE. Every text file must be 7-bit
# printable ASCII with CR LF line ends, a line end after its last line and
# at most 78 columns; FILE_ID.DIZ at most 10 lines of at most 45. The
# examples are the repository's, in CR LF. Every file's time is the
# package's timestamp, and the image is a 1.44 MB FAT12 floppy labelled
# MIXLOAD whose serial is that timestamp.
#
# usage: contents.sh ZIP IMG MIXLOAD.COM VERSION EPOCH_FILE EXAMPLES_DIR
#                    LICENSE UNZIP ZIPINFO MCOPY MDIR MINFO MIXCHECK.EXE

set -u
. "$(dirname "$0")/../lib.sh"
zip=$1 img=$2 com=$3 version=$4 epoch_file=$5 examples=$6 license=$7
unzip=$8 zipinfo=$9
shift 9
mcopy=$1 mdir=$2 minfo=$3 exe=$4

FILES="MIXLOAD.COM MIXCHECK.EXE MIXLOAD.TXT LICENSE.TXT STEREO.MIX MONO.MIX DSP.MIX FILE_ID.DIZ"
TEXTS="MIXLOAD.TXT LICENSE.TXT STEREO.MIX MONO.MIX DSP.MIX FILE_ID.DIZ"

make_work
export MTOOLS_SKIP_CHECK=1 HOME="$work" LC_ALL=C TZ=UTC0
epoch=$(cat "$epoch_file") || exit 1

expected_list=$(printf '%s\n' $FILES)

"$unzip" -tq "$zip" >"$work/unzip.log" 2>&1 || { cat "$work/unzip.log" >&2; fail "unzip -t $zip"; }
[ "$("$zipinfo" -1 "$zip")" = "$expected_list" ] ||
    fail "the ZIP lists $("$zipinfo" -1 "$zip" | tr '\n' ' '), expected $FILES"
[ "$("$mdir" -i "$img" -b :: | sed 's|^::/||')" = "$expected_list" ] ||
    fail "the image lists $("$mdir" -i "$img" -b :: | tr '\n' ' '), expected $FILES"

mkdir "$work/zip" "$work/img"
for name in $FILES; do
    "$unzip" -p "$zip" "$name" >"$work/zip/$name" || fail "$name: not in the ZIP"
    "$mcopy" -n -i "$img" "::$name" "$work/img/$name" || fail "$name: not on the image"
    cmp -s "$work/zip/$name" "$work/img/$name" || fail "$name differs between the ZIP and the image"
done
cmp -s "$com" "$work/zip/MIXLOAD.COM" || fail "MIXLOAD.COM in the package is not $com"
cmp -s "$exe" "$work/zip/MIXCHECK.EXE" || fail "MIXCHECK.EXE in the package is not $exe"
grep -qaF "MIXLOAD $version" "$com" || fail "$com does not carry the text 'MIXLOAD $version'"

for name in $TEXTS; do
    file=$work/zip/$name
    bad=$(LC_ALL=C tr -d '\040-\176\r\n' <"$file" | wc -c)
    [ "$bad" -eq 0 ] || fail "$name: $bad bytes that are not printable 7-bit ASCII"
    # Every line must end in CR LF, the last one included, and hold no other CR.
    awk 'BEGIN { RS = "\n" } { if (substr($0, length($0)) != "\r" || gsub(/\r/, "") != 1) bad++ }
         END { exit bad > 0 }' "$file" || fail "$name: a line does not end in CR LF"
    [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        fail "$name: no CR LF after the last line"
    wide=$(tr -d '\r' <"$file" | awk 'length > 78 { print NR ": " length " columns" }')
    [ -z "$wide" ] || fail "$name: lines wider than 78 columns: $wide"
done

diz=$work/zip/FILE_ID.DIZ
[ "$(wc -l <"$diz")" -le 10 ] || fail "FILE_ID.DIZ has more than 10 lines"
wide=$(tr -d '\r' <"$diz" | awk 'length > 45 { print NR ": " length " columns" }')
[ -z "$wide" ] || fail "FILE_ID.DIZ: lines wider than 45 columns: $wide"
for name in FILE_ID.DIZ MIXLOAD.TXT; do
    grep -qF "MIXLOAD $version" "$work/zip/$name" || fail "$name does not name MIXLOAD $version"
    grep -qF "MIT licence" "$work/zip/$name" || fail "$name does not name the MIT licence"
done
sed 's/$/\r/' "$license" >"$work/license"
cmp -s "$work/license" "$work/zip/LICENSE.TXT" || fail "LICENSE.TXT is not $license with CR LF line ends"
tr -d '\r' <"$work/zip/LICENSE.TXT" | grep -qx 'Copyright (c) 2026 the mixload authors' ||
    fail "LICENSE.TXT does not hold the copyright line"

for pair in STEREO.MIX:stereo.mix MONO.MIX:mono.mix DSP.MIX:dsp.mix; do
    sed 's/$/\r/' "$examples/${pair#*:}" >"$work/example"
    cmp -s "$work/example" "$work/zip/${pair%:*}" ||
        fail "${pair%:*} is not $examples/${pair#*:} with CR LF line ends"
done

# ZIP and FAT times are kept in two-second steps, in the local time of the
# maker, which is UTC. An odd timestamp may be rounded either way.
stamps=""
for t in $((epoch - epoch % 2)) $((epoch + epoch % 2)); do
    stamps="$stamps $(date -u -d "@$t" +%Y%m%d.%H%M%S)"
done
times=$("$zipinfo" -T "$zip" | awk '$NF ~ /^[A-Z_]+[.][A-Z]+$/ { print $7 }' | sort -u)
case " $stamps " in
    *" $times "*) ;;
    *) fail "ZIP entry times '$times', expected one of$stamps" ;;
esac
for name in $FILES; do
    base=${name%.*} ext=${name#*.}
    line=$("$mdir" -i "$img" "::$name" | grep "^$base  *$ext ")
    dated=""
    for t in $((epoch - epoch % 2)) $((epoch + epoch % 2)); do
        when=$(date -u -d "@$t" '+%Y-%m-%d  *%-H:%M')
        echo "$line" | grep -q " $when" && dated=yes
    done
    [ -n "$dated" ] || fail "$name on the image is not dated at the timestamp: $line"
done

size=$(wc -c <"$img")
[ "$size" -eq 1474560 ] || fail "the image is $size bytes, not 1474560"
"$minfo" -i "$img" :: >"$work/minfo" 2>&1 || fail "minfo cannot read the image"
grep -q 'disk type="FAT12   "' "$work/minfo" || fail "the image is not FAT12"
grep -q 'disk label="MIXLOAD    "' "$work/minfo" || fail "the image's label is not MIXLOAD"
serial=$(printf '%08X' "$epoch")
grep -q "serial number: $serial\$" "$work/minfo" || fail "the image's serial is not $serial"

[ $failures -eq 0 ] || exit 1
echo "package contents: $(printf '%s ' $FILES)as expected in both $zip and $img"
