#!/bin/sh
# Each man page must pass mandoc's lint with no warning or error, and hold
# the sections of a BSD manual in their usual order.
#
# usage: man_lint.sh MANDOC PAGE...

set -u
. "$(dirname "$0")/../lib.sh"
mandoc=$1
shift
SECTIONS="NAME SYNOPSIS DESCRIPTION ENVIRONMENT EXIT STATUS EXAMPLES SEE ALSO"

for page in "$@"; do
    messages=$("$mandoc" -T lint -W warning "$page" 2>&1)
    status=$?
    if [ $status -ne 0 ] || [ -n "$messages" ]; then
        fail "mandoc -T lint on $page (status $status):"
        echo "$messages" >&2
    fi
    sections=$(sed -n 's/^\.Sh //p' "$page" | tr '\n' ' ')
    if [ "$sections" != "$SECTIONS " ]; then
        fail "$page has the sections $sections, expected $SECTIONS"
    fi
done
[ $failures -eq 0 ] || exit 1
echo "man pages: lint clean, sections in order: $*"
