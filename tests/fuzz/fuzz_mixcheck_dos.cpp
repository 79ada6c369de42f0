// libFuzzer target fuzz.mixcheck_dos: each input is checked by MIXCHECK.EXE
// in the emulated DOS machine and by the host checker in process with
// MIXCHECK.EXE's ways (its screen, options and words), and the two must
// give the same exit status, the same stdout and the same stderr
// (CR LF for each LF). MIXCHECK.EXE must touch no port.
//
// The input's first byte picks the command, the rest is the mix file:
//   bits 0-1  the route: both (0 or 3), register (1), dsp (2)
//   bit 2     --levels
//   bit 3     --verbose
//   bit 4     --quiet (left out with --verbose, which refuses it)
//   bit 5     --ignore MX107,MX120
//   bits 6-7  the file's name: F.MIX, setup.mix, SETUP, F.CFG
// The file is served from memory to the machine and written to a folder of
// the fuzzer's own for the host, under the same name.
//
// The blocks the emulated CPU runs are fed to libFuzzer as dos_fuzz.h's
// extra counters, as in fuzz.dos_diff; at exit it prints how many blocks
// were reached.
// MIXLOAD_FUZZ_EXE names the program (default: the build's); with
// MIXLOAD_FUZZ_PLANT set, the machine hands it the first '7' of each read
// as '8', a divergence planted to show that this fuzzer finds one.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos_fuzz.h"
#include "machine.h"
#include "mixcheck/core/check.h"
#include "tests/support/host_check.h"

#ifndef MIXCHECK_EXE_PATH
#define MIXCHECK_EXE_PATH "MIXCHECK.EXE"
#endif

// Far more blocks than a check of the largest file takes.
const unsigned long long BLOCK_BUDGET = 20000000;

static std::string dos_out, dos_err;
static host_check host;
static std::string touched_port;
static char folder[] = "/tmp/fuzz-mixcheck-dos-XXXXXX";
static char started_in[4096];

static const char *const NAMES[4] = { "F.MIX", "setup.mix", "SETUP", "F.CFG" };

static uint8_t port_in(uint16_t port)
{
    char text[32];
    snprintf(text, sizeof text, "in %03x", port);
    touched_port = text;
    return 0xFF;
}

static void port_out(uint16_t port, uint8_t byte)
{
    char text[32];
    snprintf(text, sizeof text, "out %03x %02x", port, byte);
    touched_port = text;
}

static void dos_write_stdout(const uint8_t *bytes, size_t count)
{
    dos_out.append((const char *)bytes, count);
}

static void dos_write_stderr(const uint8_t *bytes, size_t count)
{
    dos_err.append((const char *)bytes, count);
}

static void remove_folder(void)
{
    rmdir(folder);
}

static void open_machine(void)
{
    machine_io io = {};
    io.port_in = port_in;
    io.port_out = port_out;
    io.write_stdout = dos_write_stdout;
    io.write_stderr = dos_write_stderr;
    open_fuzzed_program({ "fuzz.mixcheck_dos", "MIXCHECK.EXE", "MIXLOAD_FUZZ_EXE",
                          MIXCHECK_EXE_PATH, BLOCK_BUDGET }, io);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    open_machine();
    if (!mkdtemp(folder) || !getcwd(started_in, sizeof started_in)) {
        perror(folder);
        exit(1);
    }
    atexit(remove_folder);
    return 0;
}

[[noreturn]] static void diverged(const char *what, const std::string &command, int host_status,
                                  int dos_status)
{
    fprintf(stderr, "fuzz.mixcheck_dos: divergence in %s\ncommand: mixcheck %s\n"
            "host status %d, MIXCHECK.EXE status %d\n--- host stdout:\n%s--- MIXCHECK.EXE "
            "stdout:\n%s--- host stderr:\n%s--- MIXCHECK.EXE stderr:\n%s",
            what, command.c_str(), host_status, dos_status, host.out.c_str(), dos_out.c_str(),
            host.err.c_str(), dos_err.c_str());
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size - 1 > MAX_FILE_SIZE)
        return 0;
    uint8_t pick = data[0];
    const uint8_t *file = data + 1;
    size_t file_size = size - 1;
    const char *name = NAMES[pick >> 6];

    std::vector<const char *> args;
    static const char *const ROUTES[4] = { nullptr, "register", "dsp", nullptr };
    if (ROUTES[pick & 3]) {
        args.push_back("--route");
        args.push_back(ROUTES[pick & 3]);
    }
    if (pick & 4)
        args.push_back("--levels");
    if (pick & 8)
        args.push_back("--verbose");
    else if (pick & 16)
        args.push_back("--quiet");
    if (pick & 32) {
        args.push_back("--ignore");
        args.push_back("MX107,MX120");
    }
    args.push_back(name);
    std::string command;
    for (const char *a : args)
        command += std::string(command.empty() ? "" : " ") + a;

    // The host: the file under its name in the fuzzer's folder, which is
    // the current folder only meanwhile (libFuzzer's paths are the caller's).
    if (chdir(folder) != 0) {
        perror(folder);
        abort();
    }
    FILE *f = fopen(name, "wb");
    if (!f || fwrite(file, 1, file_size, f) != file_size || fclose(f) != 0) {
        perror(name);
        abort();
    }
    std::vector<char *> argv;
    argv.push_back((char *)"mixcheck");
    for (const char *a : args)
        argv.push_back((char *)a);
    argv.push_back(nullptr);
    check_in_process((int)argv.size() - 1, argv.data(), &host, true);
    int host_status = host.status;
    unlink(name);
    if (chdir(started_in) != 0) {
        perror(started_in);
        abort();
    }

    // MIXCHECK.EXE: the same bytes from memory.
    dos_out.clear();
    dos_err.clear();
    touched_port.clear();
    machine_result result;
    if (!run_fuzzed_program(machine_options(), name, file, file_size, (int)args.size(), args.data(),
                            &result))
        diverged("the command tail (the arguments do not fit)", command, host_status, -1);
    if (result.state != RUN_EXITED) {
        fprintf(stderr, "fuzz.mixcheck_dos: MIXCHECK.EXE did not exit: %s\n", result.message);
        diverged("the end of the run", command, host_status, -1);
    }
    if (!touched_port.empty())
        diverged(("the ports: MIXCHECK.EXE made " + touched_port).c_str(), command,
                 host_status, result.exit_status);
    if (host_status != result.exit_status)
        diverged("the exit status", command, host_status, result.exit_status);
    if (dos_out != with_crlf(host.out))
        diverged("stdout", command, host_status, result.exit_status);
    if (dos_err != with_crlf(host.err))
        diverged("stderr", command, host_status, result.exit_status);
    return 0;
}
