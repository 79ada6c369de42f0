#!/bin/sh
# Checks the FreeDOS package, then runs it. The ZIP must hold exactly the
# FreeDOS layout (APPINFO, BIN, DOC\MIXLOAD, SOURCE\MIXLOAD), in 8.3
# capitals, every file Deflated and dated at the package's timestamp; its
# LSM must carry the fields FreeDOS's package tools read, in order, in
# ASCII with CR LF; its files must be the classic package's; SOURCES.ZIP
# must hold the commit's tree. The unpacked tree is then laid onto a FAT
# floppy image with mtools, and \BIN\MIXLOAD.COM \DOC\MIXLOAD\STEREO runs
# from it in DOSBox, printing what the host build prints on a DSP card.
#
# usage: freedos_package.sh FREEDOS_ZIP CLASSIC_ZIP VERSION EPOCH_FILE SOURCE_DIR
#                           HOST_MIXLOAD UNZIP GIT MFORMAT MCOPY DOSBOX

set -u
. "$(dirname "$0")/../lib.sh"
package=$1 classic=$2 version=$3 epoch_file=$4 source_dir=$5 host=$6 unzip=$7 git=$8
mformat=$9
shift 9
mcopy=$1 dosbox=$2

make_work
export MTOOLS_SKIP_CHECK=1 HOME="$work" LC_ALL=C TZ=UTC0
epoch=$(cat "$epoch_file") || exit 1

expected="APPINFO/
APPINFO/MIXLOAD.LSM
BIN/
BIN/MIXLOAD.COM
BIN/MIXCHECK.EXE
DOC/
DOC/MIXLOAD/
DOC/MIXLOAD/MIXLOAD.TXT
DOC/MIXLOAD/LICENSE.TXT
DOC/MIXLOAD/STEREO.MIX
DOC/MIXLOAD/MONO.MIX
DOC/MIXLOAD/DSP.MIX
SOURCE/
SOURCE/MIXLOAD/
SOURCE/MIXLOAD/SOURCES.ZIP"
listed=$("$unzip" -Z -1 "$package") || { fail "cannot list $package"; exit 1; }
[ "$listed" = "$expected" ] || fail "the FreeDOS package lists
$listed
expected
$expected"

# Every part of every name is 8.3 in capitals.
for path in $listed; do
    echo "$path" | tr '/' '\n' | grep -v '^$' | grep -Ev '^[A-Z0-9_]{1,8}([.][A-Z0-9_]{1,3})?$' |
        while read -r part; do echo "FAIL: '$part' in $path is not an 8.3 name in capitals" >&2; done |
        grep -q . && failures=$((failures + 1))
done
# Files Deflated, folders stored, every entry at the timestamp (two-second
# steps, either way for an odd one).
"$unzip" -Z "$package" | awk '/^[d-]/ { print $6, $NF }' >"$work/methods"
awk '$2 !~ /\/$/ && $1 !~ /^def/ { print "FAIL: " $2 " is not Deflated (" $1 ")"; bad = 1 }
     END { exit bad }' "$work/methods" >&2 || failures=$((failures + 1))
stamps=""
for t in $((epoch - epoch % 2)) $((epoch + epoch % 2)); do
    stamps="$stamps $(date -u -d "@$t" +%Y%m%d.%H%M%S)"
done
times=$("$unzip" -Z -T "$package" | awk '/^[d-]/ { print $7 }' | sort -u)
case " $stamps " in
    *" $times "*) ;;
    *) fail "entry times '$times', expected one of$stamps" ;;
esac

mkdir "$work/tree" "$work/classic"
(cd "$work/tree" && "$unzip" -q "$package") || fail "cannot unpack $package"
(cd "$work/classic" && "$unzip" -q "$classic") || fail "cannot unpack $classic"
for pair in BIN/MIXLOAD.COM:MIXLOAD.COM BIN/MIXCHECK.EXE:MIXCHECK.EXE DOC/MIXLOAD/MIXLOAD.TXT:MIXLOAD.TXT \
            DOC/MIXLOAD/LICENSE.TXT:LICENSE.TXT DOC/MIXLOAD/STEREO.MIX:STEREO.MIX \
            DOC/MIXLOAD/MONO.MIX:MONO.MIX DOC/MIXLOAD/DSP.MIX:DSP.MIX; do
    cmp -s "$work/tree/${pair%:*}" "$work/classic/${pair#*:}" ||
        fail "${pair%:*} is not the classic package's ${pair#*:}"
done

lsm=$work/tree/APPINFO/MIXLOAD.LSM
bad=$(tr -d '\040-\176\r\n' <"$lsm" | wc -c)
[ "$bad" -eq 0 ] || fail "MIXLOAD.LSM: $bad bytes that are not printable 7-bit ASCII"
[ "$(tr -cd '\r' <"$lsm" | wc -c)" -eq "$(wc -l <"$lsm")" ] &&
    [ "$(tail -c 2 "$lsm" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "MIXLOAD.LSM: not every line ends in CR LF"
fields=$(tr -d '\r' <"$lsm" | sed 's/:.*//')
[ "$fields" = "Begin3
Title
Version
Entered-date
Description
Keywords
Author
Maintained-by
Primary-site
Platforms
Copying-policy
End" ] || fail "MIXLOAD.LSM fields are: $(echo $fields)"
field() { tr -d '\r' <"$lsm" | sed -n "s/^$1: *//p"; }
[ "$(field Title)" = MIXLOAD ] || fail "LSM Title: '$(field Title)'"
[ "$(field Version)" = "$version" ] || fail "LSM Version: '$(field Version)', expected $version"
[ "$(field Entered-date)" = "$(date -u -d "@$epoch" +%Y-%m-%d)" ] ||
    fail "LSM Entered-date: '$(field Entered-date)', expected the timestamp's day"
[ "$(field Platforms)" = DOS ] || fail "LSM Platforms: '$(field Platforms)'"
[ "$(field Keywords)" = "sound, mixer, volume, autoexec" ] || fail "LSM Keywords: '$(field Keywords)'"
[ "$(field Copying-policy)" = MIT ] || fail "LSM Copying-policy: '$(field Copying-policy)'"
for name in Description Keywords Author Maintained-by Primary-site; do
    [ -n "$(field $name)" ] || fail "LSM $name is empty"
done

# The sources: the commit's files, under mixload/; in an export of it (no
# .git), the export's files less its build folders.
"$unzip" -Z -1 "$work/tree/SOURCE/MIXLOAD/SOURCES.ZIP" | grep -v '/$' | sort >"$work/sources"
if [ -e "$source_dir/.git" ]; then
    "$git" -C "$source_dir" ls-tree -r --name-only HEAD | sed 's|^|mixload/|' | sort >"$work/commit"
else
    (cd "$source_dir" && find . -type f ! -path './build*') | sed 's|^\./|mixload/|' | sort >"$work/commit"
fi
cmp -s "$work/sources" "$work/commit" || fail "SOURCES.ZIP does not hold the files of HEAD"

# Installed as FreeDOS installs it: the tree at the root of a drive.
"$mformat" -C -i "$work/PKG.IMG" -f 1440 -v FREEDOS :: || fail "mformat"
"$mcopy" -s -i "$work/PKG.IMG" "$work/tree/APPINFO" "$work/tree/BIN" "$work/tree/DOC" \
    "$work/tree/SOURCE" :: || fail "mcopy of the tree"
mkdir "$work/c" "$work/host"
{
    printf '@echo off\r\n'
    printf 'imgmount a %s -t floppy\r\n' "$work/PKG.IMG"
    printf 'a:\r\n'
    printf '\\BIN\\MIXLOAD.COM \\DOC\\MIXLOAD\\STEREO > C:\\STEREO.OUT\r\n'
    errorlevel_to STEREO 'C:\STEREO.RC'
    printf 'exit\r\n'
} >"$work/c/TEST.BAT"
run_dosbox "$dosbox" "$work" "$work/c/TEST.BAT"

cp "$work/tree/DOC/MIXLOAD/STEREO.MIX" "$work/host/STEREO.mix"
(cd "$work/host" && MIXLOAD_CARD=dsp "$host" STEREO) | sed 's/$/\r/' >"$work/expected"
[ "$(wc -l <"$work/expected")" -eq 14 ] || fail "the host build printed $(wc -l <"$work/expected") lines"
cmp -s "$work/expected" "$work/c/STEREO.OUT" ||
    fail "\\BIN\\MIXLOAD.COM \\DOC\\MIXLOAD\\STEREO printed: $(od -c "$work/c/STEREO.OUT" 2>&1 | head -5)"
level=$(tr -d '\r\n ' <"$work/c/STEREO.RC" 2>/dev/null)
[ "$level" = 0 ] || fail "\\BIN\\MIXLOAD.COM left ERRORLEVEL '$level', expected 0"

[ $failures -eq 0 ] || exit 1
echo "FreeDOS package: layout, LSM and sources as expected; \\BIN\\MIXLOAD.COM ran from the tree"
