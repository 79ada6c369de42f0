#!/bin/sh
# Every row of tests/golden/MANUAL.md names the line that asserts its
# statement, and that line is there. The format is described at the top of
# MANUAL.md; in short, the last cell of a row holds citations such as
#
#   `args_two.case`: `out 22f 16`, `--- status 0`
#   `tests/dosbox/manual_example.sh`: `grep -q '^IF ERRORLEVEL 3 '` (ctest `dosbox_manual_example`)
#
# where a file's name is followed by a colon and one or more lines of it.
# A row fails when:
#   - a cited .case file, a cited file or a named ctest test is missing;
#   - a cited line is not in its file: the whole line for a .case, .txt or
#     .fixed file (exact output), a part of a line for any other file (a
#     script or a source file), never a comment line;
#   - lines joined by " + " are not consecutive lines of the file, or a
#     group ending in "+ EOF" is not at the end of the file;
#   - a .case citation holds only lines of its input (comments, card, args,
#     files) and none of what the run must give (stdout, status, stderr,
#     trace, DOS calls);
#   - the row cites no line at all, and no URL (a statement about another
#     project's files cites that project's documentation).
# Before the table, the checker is run on a planted table of its own, and
# must fail on each fault planted there and pass the sound rows.
#
# usage: manual_table.sh MANUAL.md GOLDEN_DIR CTEST BUILD_DIR
set -u
. "$(dirname "$0")/lib.sh"
table=$1 golden=$2 ctest=$3 build=$4
root=$(cd "$golden/../.." && pwd) || exit 1

make_work

# check TABLE GOLDEN ROOT TESTS: prints a FAIL line for each fault and a
# summary; exits 1 on any fault. TESTS holds the ctest names, one a line.
check() {
    awk -v table="$1" -v golden="$2" -v root="$3" -v tests="$4" '
    function fail(msg) { print "FAIL: " table ":" NR ": " msg > "/dev/stderr"; faults++ }
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    function is_exact(path) { return path ~ /\.(case|fixed)$/ || (path ~ /\.txt$/ && path !~ /CMakeLists\.txt$/) }
    function comment_mark(path) {
        if (path ~ /\.(sh|cmake|s)$/ || path ~ /CMakeLists\.txt$/) return "#"
        if (path ~ /\.(cpp|h)$/) return "//"
        return ""
    }
    # load(path): reads a cited file once into lines[path, 1..n]; kept[]
    # marks the lines a citation may name, checked[] those a run asserts.
    function load(path,    line, n, section, mark, body) {
        if (path in count) return count[path] >= 0
        n = 0
        section = "comment"
        mark = comment_mark(path)
        while ((getline line < path) > 0) {
            n++
            lines[path, n] = line
            if (path ~ /\.case$/) {
                if (line ~ /^--- /) {
                    section = line
                    sub(/^--- /, "", section)
                    sub(/ .*/, "", section)
                }
                kept[path, n] = section != "comment"
                checked[path, n] = section ~ /^(stdout|status|trace|trace-from|stderr-has|dos-calls)$/
            } else {
                body = line
                sub(/^[ \t]+/, "", body)
                kept[path, n] = mark == "" || index(body, mark) != 1
                checked[path, n] = 1
            }
        }
        close(path)
        count[path] = n > 0 ? n : -1
        return n > 0
    }
    function matches(path, i, want) {
        if (!kept[path, i]) return 0
        return exact[path] ? lines[path, i] == want : index(lines[path, i], want) > 0
    }
    # group(): checks the group of consecutive lines gathered so far.
    function group(    n, i, j, ok, asserted, found, text) {
        if (ng == 0) return
        text = "`" g[1] "`"
        for (j = 2; j <= ng; j++) text = text " + `" g[j] "`"
        if (geof) text = text " + EOF"
        n = count[file]
        found = 0
        for (i = 1; i + ng - 1 <= n; i++) {
            if (geof && i + ng - 1 != n) continue
            ok = 1
            asserted = 0
            for (j = 1; j <= ng && ok; j++) {
                ok = matches(file, i + j - 1, g[j])
                asserted = asserted || checked[file, i + j - 1]
            }
            if (ok) { found = 1; if (asserted) { found = 2; break } }
        }
        if (!found) {
            fail("no " (exact[file] ? "line" : "line holding") " " text " in " shown)
            file_missing = 1
        }
        else if (found == 2)
            file_asserted = 1
        ng = 0
        geof = 0
    }
    # citation_end(): closes the citation of the current file.
    function citation_end() {
        group()
        if (file != "" && file_ok) {
            if (file_lines == 0) fail(shown " cites no line")
            else if (file ~ /\.case$/ && !file_asserted && !file_missing)
                fail(shown ": no cited line is one the run must give (stdout, status, stderr, trace, DOS calls)")
        }
        file = ""
    }
    BEGIN {
        while ((getline name < tests) > 0) known[name] = 1
        close(tests)
        rows = 0; cited = 0
    }
    /^\| / && /\|$/ && !/^\| statement \|/ && !/^\|[-| ]*$/ {
        rows++
        row = $0
        gsub(/\\\|/, "\001", row)
        nf = split(row, cells, "|")
        cell = cells[nf - 1]
        gsub(/\001/, "|", cell)
        file = ""; ng = 0; geof = 0; any = 0
        url = cell ~ /https?:\/\//
        # Walk the code spans of the cell, with the text before and after each.
        rest = cell
        while (match(rest, /`+/)) {
            ticks = substr(rest, RSTART, RLENGTH)
            before = substr(rest, 1, RSTART - 1)
            rest = substr(rest, RSTART + RLENGTH)
            end = index(rest, ticks)
            if (!end) { fail("a ` left open"); break }
            span = substr(rest, 1, end - 1)
            if (length(ticks) > 1 && span ~ /^ / && span ~ / $/)
                span = substr(span, 2, length(span) - 2)
            rest = substr(rest, end + length(ticks))
            after = rest
            between = trim(before)
            if (after ~ /^:/) {
                citation_end()
                file = span
                shown = "`" span "`"
                path = span ~ /\// ? root "/" span : golden "/" span
                if (span !~ /\// && span !~ /\.case$/) {
                    fail(shown ": a file of the golden folder must be a .case; give others by their path")
                    file_ok = 0
                } else if (!load(path)) {
                    fail(shown ": no such file")
                    file_ok = 0
                } else
                    file_ok = 1
                file = path
                exact[file] = is_exact(span)
                file_lines = 0
                file_asserted = 0
                file_missing = 0
                rest = substr(rest, 2)
            } else if (between ~ /ctest$/) {
                if (!(span in known)) fail("no test " span)
            } else if (file == "") {
                fail("`" span "` is not a line of any cited file: cite a file first, as `FILE`: `LINE`")
            } else if (file_ok) {
                if (between != "+") group()
                g[++ng] = span
                file_lines++
                any = 1
                cited++
                if (after ~ /^[ \t]*\+[ \t]*EOF/) {
                    geof = 1
                    sub(/^[ \t]*\+[ \t]*EOF/, "", rest)
                }
            } else
                any = 1
        }
        citation_end()
        if (!any && !url) fail("the row cites no line and no URL")
        next
    }
    END {
        if (rows == 0) { print "FAIL: " table " has no row" > "/dev/stderr"; faults++ }
        if (faults) exit 1
        printf "%s: %d rows, %d lines cited, all of them there\n", table, rows, cited
    }' "$1"
}

# The checker on a table of its own: each planted row must fail, alone, and
# the sound rows must pass.
mkdir "$work/golden" "$work/golden/sub" "$work/tests"
cat >"$work/golden/ok.case" <<'EOF'
# a comment line
--- args a
--- file a.mix
stereo on
--- stdout
syntax error
--- status 2
--- trace
out 22f 80
out 22f 16
EOF
cat >"$work/tests/check.sh" <<'EOF'
# grep -q 'in a comment'
grep -q 'an assertion' out || exit 1
EOF
printf '%s\n' self.test >"$work/known"
sound='| statement | asserted by |
|---|---|
| a run | `ok.case`: `syntax error`, `--- status 2` |
| consecutive lines | `ok.case`: `--- status 2` + `--- trace` + `out 22f 80` |
| the last line | `ok.case`: `out 22f 16` + EOF |
| input beside output | `ok.case`: `stereo on`, `out 22f 16` |
| a script | `tests/check.sh`: `grep -q '\''an assertion'\''` (ctest `self.test`) |
| two files | `ok.case`: `--- status 2`; `tests/check.sh`: `an assertion` |
| a URL | the other project'\''s page (https://example.org/page) |'
printf '%s\n' "$sound" >"$work/sound.md"
check "$work/sound.md" "$work/golden" "$work" "$work/known" >"$work/sound.out" 2>&1 || {
    cat "$work/sound.out" >&2
    fail_now "the checker refuses sound rows"
}
planted=0
while IFS='|' read -r why says row; do
    planted=$((planted + 1))
    printf '| statement | asserted by |\n|---|---|\n|%s\n' "$row" >"$work/planted.md"
    if check "$work/planted.md" "$work/golden" "$work" "$work/known" >"$work/planted.out" 2>&1; then
        fail_now "the checker passes a planted row ($why):|$row"
    elif ! grep -qF "$says" "$work/planted.out"; then
        echo "FAIL: on a planted row ($why) the checker does not say \"$says\":" >&2
        cat "$work/planted.out" >&2
        exit 1
    fi
done <<'EOF'
a line not in the case|no line `syntax errors` in `ok.case`| a run | `ok.case`: `syntax errors` |
part of a line of a case|no line `syntax` in| a run | `ok.case`: `syntax` |
a comment line of a case|no line `# a comment line` in| a run | `ok.case`: `# a comment line` |
input lines only|no cited line is one the run must give| a run | `ok.case`: `stereo on`, `--- args a` |
lines not consecutive|no line `syntax error` + `out 22f 80` in| a run | `ok.case`: `syntax error` + `out 22f 80` |
a group not at the end|no line `out 22f 80` + EOF in| a run | `ok.case`: `out 22f 80` + EOF |
a file cited with no line|`ok.case` cites no line| a run | `ok.case`: and nothing else |
a line before any file|`syntax error` is not a line of any cited file| a run | `syntax error` |
a case that is not there|`gone.case`: no such file| a run | `gone.case`: `syntax error` |
a script that is not there|`tests/gone.sh`: no such file| a run | `tests/gone.sh`: `grep` |
a script line not there|no line holding `grep -q 'no such'` in| a run | `tests/check.sh`: `grep -q 'no such'` |
a commented script line|no line holding `in a comment` in| a run | `tests/check.sh`: `in a comment` |
a test that is not there|no test no.such.test| a run | `tests/check.sh`: `an assertion` (ctest `no.such.test`) |
a golden file not a case|`check.sh`: a file of the golden folder must be a .case| a run | `check.sh`: `an assertion` |
a row with no line|the row cites no line and no URL| a run | nothing at all |
a bare case name|`ok.case` is not a line of any cited file| a run | `ok.case` |
EOF
[ "$planted" -gt 0 ] || fail_now "no planted row"

"$ctest" --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p' >"$work/tests.txt"
[ -s "$work/tests.txt" ] || fail_now "ctest lists no test"
check "$table" "$golden" "$root" "$work/tests.txt" || exit 1
echo "the checker itself failed on each of its $planted planted rows"
