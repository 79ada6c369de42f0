#!/bin/sh
# scripts/test in a copy with its build a stub and a stub ctest on PATH:
# the everyday suite by default, every test with --all, and around the
# run what it runs and about how long (from the cost table), then the ten
# slowest tests; --record-costs writes the run's times into the table;
# anything else is a usage error.
#
# usage: suites.sh SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh"
source_dir=$1

make_work
copy=$work/copy
mkdir -p "$copy/scripts" "$copy/tests" "$copy/build" "$work/bin" || exit 1
cp "$source_dir/scripts/test" "$copy/scripts/" && cp "$source_dir/tests/costs.sh" "$copy/tests/" ||
    exit 1
printf '#!/bin/sh\nexit 0\n' >"$copy/scripts/build" && chmod +x "$copy/scripts/build" || exit 1
# Twelve tests, t01 taking 1 s ... t12 taking 12 s; t12 has no cost yet.
{
    echo "# costs"
    for n in 01 02 03 04 05 06 07 08 09 10 11; do echo "$n.00 t$n"; done
} >"$work/costs.txt"
# The stub lists the twelve for -N and runs them otherwise, each line as
# ctest prints it; it keeps its arguments.
cat >"$work/bin/ctest" <<'STUB'
#!/bin/sh
echo "$*" >>"$CTEST_ARGS"
case " $* " in
*" -N "*) for n in 01 02 03 04 05 06 07 08 09 10 11 12; do echo "  Test #$n: t$n"; done ;;
*) for n in 01 02 03 04 05 06 07 08 09 10 11 12; do
       echo "$n/12 Test #$n: t$n ..........   Passed   $n.50 sec"
   done ;;
esac
STUB
chmod +x "$work/bin/ctest" || exit 1

# run NAME ARGS...: scripts/test in the copy, output in $work/NAME.out.
run() {
    name=$1
    shift
    cp "$work/costs.txt" "$copy/tests/costs.txt"
    : >"$work/$name.args"
    status=0
    (cd "$copy" && env -u MIXLOAD_REQUIRE_FREEDOS -u MIXLOAD_FREEDOS_IMAGE CTEST_ARGS="$work/$name.args" PATH="$work/bin:$PATH" \
        sh scripts/test "$@") >"$work/$name.out" 2>&1 || status=$?
}

run everyday
[ $status -eq 0 ] || fail "everyday: status $status: $(cat "$work/everyday.out")"
grep -F -- "--output-on-failure" "$work/everyday.args" | grep -qF -- "-L ^everyday\$" || fail "everyday: ctest not run on the label everyday: $(cat "$work/everyday.args")"
grep -q "^scripts/test: the everyday suite: 12 tests, about .*(66 s of tests' own time" "$work/everyday.out" ||
    fail "everyday: no estimate of 12 tests and 66 s before the run: $(head -n 3 "$work/everyday.out")"
grep -qx "scripts/test: 1 of them have no cost in tests/costs.txt yet" "$work/everyday.out" ||
    fail "everyday: the test with no cost is not told"
[ "$(grep -n 'the everyday suite: 12' "$work/everyday.out" | cut -d: -f1)" -lt \
  "$(grep -n 'Test #01: t01' "$work/everyday.out" | cut -d: -f1)" ] ||
    fail "everyday: the estimate does not come before the run"
slowest=$(sed -n '/^The ten slowest tests:$/,$p' "$work/everyday.out" | sed -n 's/^ *\([0-9.]*\) s  \(t[0-9]*\)$/\1 \2/p' | tr '\n' ' ')
[ "$slowest" = "12.50 t12 11.50 t11 10.50 t10 9.50 t09 8.50 t08 7.50 t07 6.50 t06 5.50 t05 4.50 t04 3.50 t03 " ] ||
    fail "everyday: the ten slowest are not t12 down to t03 with their times: $slowest"
cmp -s "$work/costs.txt" "$copy/tests/costs.txt" || fail "everyday: the cost table changed without --record-costs"

run all --all
[ $status -eq 0 ] || fail "all: status $status"
grep -F -- "--output-on-failure" "$work/all.args" | grep -qF -- "-L ^all\$" || fail "all: ctest not run on the label all: $(cat "$work/all.args")"
grep -q "^scripts/test: every test (--all): 12 tests" "$work/all.out" || fail "all: no estimate for every test"

run record --all --record-costs
grep -qx "12.50 t12" "$copy/tests/costs.txt" && grep -qx "3.50 t03" "$copy/tests/costs.txt" &&
    grep -qx "# costs" "$copy/tests/costs.txt" || fail "record: the run's times are not the table's: $(cat "$copy/tests/costs.txt")"

run bad --every
[ $status -eq 64 ] && grep -qx "usage: scripts/test \[--all\] \[--record-costs\]" "$work/bad.out" ||
    fail "bad: status $status: $(cat "$work/bad.out")"
[ ! -s "$work/bad.args" ] || fail "bad: ctest ran"

[ $failures -eq 0 ] || exit 1
echo "scripts/test: the everyday suite, --all, the estimate before, the ten slowest after, --record-costs"
