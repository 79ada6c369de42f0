#!/bin/sh
# The program's folders include only downwards: main's app/ stands on the
# routes (mixer/), which stand on the reader (mixfile/) and the link-time
# seams (ports/). mixer/read_back.h is for the checker alone. Each rule is
# a folder and an include it must never write; a broken one is named with
# the file and line.
#
# usage: layers.sh SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh"
cd "$1" || fail_now "no source folder $1"

# FOLDER INCLUDED: no file under FOLDER includes a path that starts INCLUDED.
while read -r folder included; do
    [ -d "$folder" ] || { fail "no folder $folder"; continue; }
    hits=$(grep -rn "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$included" "$folder")
    [ -z "$hits" ] || fail "$folder must not include $included:
$hits"
done <<'RULES'
mixer/ app/
mixfile/ app/
mixfile/ mixer/
ports/ app/
ports/ mixer/
ports/ mixfile/
app/ mixer/read_back.h
mixer/ mixer/read_back.h
dos/ mixer/read_back.h
RULES
[ $failures -eq 0 ] || exit 1
