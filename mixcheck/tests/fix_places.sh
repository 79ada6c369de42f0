#!/bin/sh
# --fix on the host, where the file's place matters.
#  1. Another file system than the current folder's (a tmpfs at /dev/shm):
#     the temporary file must be made beside the file, or the rename that
#     puts it in the file's place cannot be done. Each row fixes order.mix
#     from a folder on the other file system than the file's, by an
#     absolute path, a relative one and a symbolic link; the file must then be order.fixed,
#     with its mode, a hard link beside it must keep the old text (the file
#     was replaced, not written over) and no other file may be left in
#     either folder.
#  2. A file of another user and group, fixed by root: owner, group and
#     mode (set-user-ID and set-group-ID bits too) kept.
#  3. A read-only folder, for a user who may write the file: it stays as
#     it was, with status 73, and nothing is left. Root may write in any
#     folder, so as root the run drops to another user (setpriv). Then a
#     read-only file system (a tmpfs remounted read-only in a mount
#     namespace of its own, which needs root): refused with its own reason.
# A case that cannot be made here is skipped and says why; the test then
# exits 77 (skipped) unless another case failed.
# usage: fix_places.sh MIXCHECK FIX_DIR
set -u
mixcheck=$1 fixes=$2
case $mixcheck in /*) ;; *) mixcheck=$(pwd)/$mixcheck ;; esac
case $fixes in /*) ;; *) fixes=$(pwd)/$fixes ;; esac
. "$(dirname "$0")/../../tests/lib.sh"
shm=
# shellcheck disable=SC2016 # run at exit, by the trap
make_work 'chmod -R u+w "$work"; [ -z "$shm" ] || rm -rf "$shm"'
old=$fixes/order.mix new=$fixes/order.fixed
skipped=0
skip() {
    echo "skipped: $*"
    skipped=$((skipped + 1))
}

# fixed CASE STATUS OUTPUT FILE: the run gave status 0, said it rewrote the
# file, and FILE is now order.fixed with mode 640.
fixed() {
    [ "$2" = 0 ] || fail "$1: status $2: $3"
    case $3 in *": rewritten with 4 fixes") ;; *) fail "$1: said $3" ;; esac
    cmp -s "$4" "$new" || fail "$1: the file is not the fixed text"
    [ "$(stat -c %a "$4")" = 640 ] || fail "$1: mode $(stat -c %a "$4"), not 640"
}

# only DIR NAME...: DIR holds these names and no other.
only() {
    dir=$1
    shift
    names=
    for name in "$@"; do names="$names$name "; done
    [ "$(ls -A "$dir" | tr '\n' ' ')" = "$names" ] ||
        fail "$dir holds $(ls -A "$dir" | tr '\n' ' '), not ${names:-nothing}"
}

# 1. Another file system. Row: its name, the folder to run in (here on the
# disk, far on the tmpfs), the argument, and the file it names, which is on
# the other one.
shm=$(mktemp -d /dev/shm/mixcheck-fix.XXXXXX 2>/dev/null) || shm=
if [ -z "$shm" ] || [ "$(stat -f -c %T "$shm")" != tmpfs ] ||
        [ "$(stat -c %d "$shm")" = "$(stat -c %d "$work")" ]; then
    skip "another file system: no tmpfs at /dev/shm apart from $work's file system"
else
    while read -r row run_in argument file; do
        case $run_in in here) run_in=$work/$row/here ;; far) run_in=$shm/$row/here ;; esac
        case $file in disk/*) file=$work/$row/${file#disk/} ;; tmpfs/*) file=$shm/$row/${file#tmpfs/} ;; esac
        argument=$(echo "$argument" | sed "s|TMPFS|$shm/$row|; s|DISK|$work/$row|")
        mkdir -p "$run_in" "$(dirname "$file")"
        cp "$old" "$file"
        chmod 640 "$file"
        ln "$file" "$(dirname "$file")/kept.mix"
        [ "$row" != link ] || ln -s "$file" "$run_in/order.mix"
        output=$(cd "$run_in" && "$mixcheck" --fix "$argument" 2>&1)
        fixed "other file system, $row" $? "$output" "$file"
        cmp -s "$(dirname "$file")/kept.mix" "$old" ||
            fail "other file system, $row: the hard link lost the old text"
        only "$(dirname "$file")" kept.mix order.mix
        if [ "$row" = link ]; then
            [ -L "$run_in/order.mix" ] || fail "other file system, link: the link is gone"
            only "$run_in" order.mix
        else
            only "$run_in"
        fi
    done <<EOF
absolute here TMPFS/there/order.mix tmpfs/there/order.mix
relative far ../../../../..DISK/there/order.mix disk/there/order.mix
link here order.mix tmpfs/there/order.mix
back far DISK/there/order.mix disk/there/order.mix
EOF
fi

# 2. Owner, group and mode, as root. Row: owner, group, mode.
if [ "$(id -u)" != 0 ]; then
    skip "owner and group kept: not root (changing a file's owner needs root)"
else
    mkdir "$work/owned"
    while read -r owner group mode; do
        cp "$old" "$work/owned/order.mix"
        chown "$owner:$group" "$work/owned/order.mix"
        chmod "$mode" "$work/owned/order.mix"
        output=$(cd "$work/owned" && "$mixcheck" --fix order.mix 2>&1)
        status=$?
        [ "$status" = 0 ] || fail "owner $owner:$group $mode: status $status: $output"
        cmp -s "$work/owned/order.mix" "$new" || fail "owner $owner:$group $mode: not fixed"
        kept=$(stat -c '%u %g %a' "$work/owned/order.mix")
        [ "$kept" = "$owner $group $mode" ] ||
            fail "owner $owner:$group $mode: now $kept, not $owner $group $mode"
        only "$work/owned" order.mix
    done <<EOF
12345 23456 640
0 23456 2750
12345 12345 4755
EOF
fi

# 3. A read-only folder, the file writable by the user who runs --fix.
mkdir "$work/ro"
cp "$old" "$work/ro/order.mix"
chmod 644 "$work/ro/order.mix"
run_as=
if [ "$(id -u)" = 0 ]; then
    if command -v setpriv >/dev/null; then
        # The user 12345 owns the folder and the file, and must reach them.
        chmod 755 "$work"
        chown -R 12345:12345 "$work/ro"
        run_as="setpriv --reuid=12345 --regid=12345 --clear-groups"
    else
        skip "a read-only folder: root may write in any folder, and there is no setpriv to run as another user"
        run_as=none
    fi
fi
if [ "$run_as" != none ]; then
    chmod 555 "$work/ro"
    # shellcheck disable=SC2086 # run_as is a command and its arguments
    output=$(cd "$work/ro" && $run_as "$mixcheck" --fix order.mix 2>&1)
    status=$?
    [ "$status" = 73 ] || fail "read-only folder: status $status, not 73"
    [ "$output" = "order.mix: error: cannot write the file, left as it was: Permission denied" ] ||
        fail "read-only folder: said \"$output\""
    cmp -s "$work/ro/order.mix" "$old" || fail "read-only folder: the file changed"
    only "$work/ro" order.mix
    chmod 755 "$work/ro"
fi

# A read-only file system: its own reason, not "Permission denied".
mkdir "$work/rofs"
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null ||
        ! unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' sh "$work/rofs" 2>/dev/null; then
    skip "a read-only file system: cannot mount one in a mount namespace of its own here (needs root and unshare)"
else
    # The mount lives as long as the namespace: the checks run inside it.
    output=$(unshare -m sh -c '
        set -e
        mount -t tmpfs -o size=64k tmpfs "$1"
        cp "$2" "$1/order.mix"
        mount -o remount,ro "$1"
        cd "$1"
        status=0
        "$3" --fix order.mix 2>&1 || status=$?
        echo "exit $status"
        cmp -s order.mix "$2" || echo "the file changed"
        echo "left: $(ls -A | tr "\n" " ")"' sh "$work/rofs" "$old" "$mixcheck")
    expected="order.mix: error: cannot write the file, left as it was: Read-only file system
exit 73
left: order.mix "
    [ "$output" = "$expected" ] ||
        fail "read-only file system: got \"$output\", not \"$expected\""
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
[ "$skipped" -eq 0 ] || { echo "passed, with $skipped case(s) skipped"; exit 77; }
echo "--fix in every place passed"
