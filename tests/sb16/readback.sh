# Sourced by the emulator tests of MIXLOAD /16, after ../lib.sh: checks
# each run's ERRORLEVEL and output, and a dump of MIXREAD.COM (16 lines
# "RR: VV ... VV") against the dump taken before a run and the mixer
# writes that run made, as the host build's trace on the simulated SB16
# gives them ("out 224 RR", then "out 225 VV").

# mixer_writes HOST FILE: the trace's mixer writes, "RR VV" a line.
mixer_writes() {
    dir=$(mktemp -d) || fail_now "no temp folder"
    cp "$2" "$dir/run.mix" || fail_now "no $2"
    (cd "$dir" && MIXLOAD_CARD=sb16 MIXLOAD_TRACE=trace "$1" /16 run >/dev/null)
    awk '$1 == "out" && $2 == "224" { reg = $3; next }
         $1 == "out" && $2 == "225" { print reg, $3 }' "$dir/trace"
    rm -rf "$dir"
}

# dump_values DUMP: "RR VV" for each of the 256 registers, in lower case.
dump_values() {
    tr -d '\r' <"$1" | awk '{ high = index("0123456789ABCDEF", substr($1, 1, 1)) - 1
        for (i = 2; i <= 17; i++) printf "%02x %s\n", high * 16 + i - 2, tolower($i) }'
}

# check_readback LABEL BEFORE AFTER WRITES: from 30h up, every register
# the writes name must read the last value written, and every other one
# what it read before. Below 30h are the older mixer's registers, which
# the emulators keep as views of the same levels, and 82h is the DSP's
# interrupt status, which its reset clears (QEMU): neither is compared.
check_readback() {
    [ -f "$2" ] && [ -f "$3" ] || { fail "$1: a dump is missing"; return; }
    [ "$(dump_values "$3" | wc -l)" -eq 256 ] || { fail "$1: the dump is not 256 registers"; return; }
    bad=$( { dump_values "$2" | sed 's/^/B /'; sed 's/^/W /' "$4"; dump_values "$3" | sed 's/^/A /'; } |
        awk '$1 == "B" { want[$2] = $3 } $1 == "W" { want[$2] = $3; named[$2] = 1 }
             $1 == "A" && $2 >= "30" && $2 != "82" && $3 != want[$2] {
                 printf "%s %s: read %s, expected %s\n", named[$2] ? "named" : "other", $2, $3, want[$2] }')
    [ -z "$bad" ] || fail "$1: $bad"
}

# check_unchanged LABEL BEFORE AFTER: all 256 registers read as before,
# but for the interrupt status 82h.
check_unchanged() {
    dump_values "$3" >"$3.values"
    changed=$(dump_values "$2" | paste -d ' ' - "$3.values" |
        awk '$1 != "82" && $2 != $4 { printf "%s: %s, then %s; ", $1, $2, $4 }')
    [ -z "$changed" ] || fail "$1: the mixer changed: $changed"
}

# check_run DIR N STATUS OUTPUT-LINE: run N's ERRORLEVEL in DIR/RCN.TXT
# and its output in DIR/ON.TXT.
check_run() {
    got=$(tr -d '\r\n ' <"$1/RC$2.TXT" 2>/dev/null)
    [ "$got" = "$3" ] || fail "$(basename "$1") run $2: ERRORLEVEL '$got', expected $3"
    out=$(tr -d '\r' <"$1/O$2.TXT" 2>/dev/null)
    [ "$out" = "$4" ] || fail "$(basename "$1") run $2: printed '$out', expected '$4'"
}

# check_loads HOST DIR FILE...: run N loaded FILE N without a word and
# ERRORLEVEL 0, and DIR/DN.TXT reads as D(N-1).TXT with the host build's
# writes for that file, which are left in DIR/WN.
check_loads() {
    # Not "dir": mixer_writes sets that.
    loads_host=$1 loads_dir=$2
    shift 2
    n=1
    for f in "$@"; do
        check_run "$loads_dir" $n 0 ""
        mixer_writes "$loads_host" "$f" >"$loads_dir/W$n"
        check_readback "$(basename "$loads_dir") $(basename "$f")" \
            "$loads_dir/D$((n - 1)).TXT" "$loads_dir/D$n.TXT" "$loads_dir/W$n"
        n=$((n + 1))
    done
}

# check_refused DIR LABEL OUTPUT-LINE: run 1 ended with ERRORLEVEL 6 and
# that line, and the mixer reads as before it.
check_refused() {
    check_run "$1" 1 6 "$3"
    check_unchanged "$2" "$1/D0.TXT" "$1/D1.TXT"
}

# show_dumps WORK DUMP...: with SB16_SHOW=1, rows 20h and 30h of each
# WORK/DUMP.TXT on stdout.
show_dumps() {
    [ -n "${SB16_SHOW:-}" ] || return 0
    root=$1
    shift
    for d in "$@"; do
        echo "== $d"
        sed -n '3,4p' "$root/$d.TXT" | tr -d '\r'
    done
}
