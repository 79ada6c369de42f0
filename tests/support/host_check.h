#ifndef MIXLOAD_TESTS_HOST_CHECK_H
#define MIXLOAD_TESTS_HOST_CHECK_H

// build/mixcheck's whole command called in process, for the tests and the
// fuzzer that hold MIXCHECK.EXE to it: what it writes to stdout and stderr
// kept, and its exit (an internal limit) brought back as the status. It
// reads its files from the current folder. With as_dos, it takes
// MIXCHECK.EXE's ways, as MIXCHECK_DOS=1 gives build/mixcheck: its screen,
// its options, DOS's words.

#include <string>

struct host_check {
    int status;
    std::string out;
    std::string err;
};

// argv[0] is the program's name; argv[argc] is null.
void check_in_process(int argc, char **argv, host_check *result, bool as_dos);

// Text as MIXCHECK.EXE writes it: CR LF for each LF.
std::string with_crlf(const std::string &text);

#endif
