#!/bin/sh
# scripts/test's figures, from the table of each test's cost
# (tests/costs.txt: "SECONDS NAME" lines, each test's own time on 2 cores
# with two tests at once) and from ctest's progress lines.
#
#   costs.sh estimate COSTS NAMES SUITE JOBS   what a run of NAMES will take
#   costs.sh slowest LOG                       the ten slowest tests of LOG
#   costs.sh record COSTS LOG                  LOG's times into COSTS
#   costs.sh check COSTS NAMES                 every test has its row, every
#                                              row a test
set -eu

# ctest's progress lines as "SECONDS NAME".
times_of() {
    sed -n 's/^ *[0-9]*\/[0-9]* *Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$1"
}

minutes() {
    awk -v s="$1" 'BEGIN { s = int(s + 0.5); if (s < 60) printf "%d s", s;
                           else printf "%d min %d s", s / 60, s % 60 }'
}

case $1 in
estimate)
    costs=$2 names=$3 suite=$4 jobs=$5
    set -- $(awk -v jobs="$jobs" '
        NR == FNR { if ($0 !~ /^#/ && NF == 2) cost[$2] = $1; next }
        { n++; if ($1 in cost) { sum += cost[$1]; if (cost[$1] > top) top = cost[$1] }
          else unknown++ }
        END { wall = sum / (jobs < 2 ? 1 : jobs); if (top > wall) wall = top
              printf "%d %.0f %.0f %d\n", n, sum, wall, unknown }' "$costs" "$names")
    what="the everyday suite"
    [ "$suite" = all ] && what="every test (--all)"
    echo "scripts/test: $what: $1 tests, about $(minutes "$3") on this machine's $jobs cores," \
        "after the build ($2 s of tests' own time, as measured on 2 cores)"
    [ "$4" -eq 0 ] || echo "scripts/test: $4 of them have no cost in $costs yet"
    ;;
slowest)
    echo "The ten slowest tests:"
    times_of "$2" | sort -rn | head -n 10 | awk '{ printf "  %7.2f s  %s\n", $1, $2 }'
    ;;
record)
    costs=$2 log=$3 new=$2.new
    grep '^#' "$costs" >"$new" || true
    times_of "$log" | awk 'NR == FNR { seen[$2] = $1; next }
        $0 !~ /^#/ && NF == 2 && !($2 in seen) { print }
        END { for (t in seen) printf "%.2f %s\n", seen[t], t }' - "$costs" |
        sort -k1,1rn -k2 >>"$new"
    mv "$new" "$costs"
    echo "scripts/test: the times of this run are in $costs"
    ;;
check)
    costs=$2 names=$3
    awk 'NR == FNR { if ($0 !~ /^#/ && NF == 2) cost[$2] = 1; next }
         { test[$1] = 1; if (!($1 in cost)) { print "no cost for the test " $1; bad = 1 } }
         END { for (t in cost) if (!(t in test)) { print "a cost for " t ", which is no test"; bad = 1 }
               exit bad }' "$costs" "$names"
    ;;
*)
    echo "usage: costs.sh estimate|slowest|record|check ..." >&2
    exit 64 ;;
esac
