#ifndef MIXLOAD_TESTS_HARNESS_MACHINE_H
#define MIXLOAD_TESTS_HARNESS_MACHINE_H

// An emulated DOS machine for one .COM or small-model .EXE program: Unicorn in 16-bit mode,
// the few INT 21h services that the DOS runtime uses, and the program's
// port accesses handed to the caller. One machine is set up once and can
// run the program many times; each run starts from the memory, registers
// and open files that DOS gives a freshly loaded .COM.

#include <stddef.h>
#include <stdint.h>

enum cpu_model { CPU_386, CPU_8086, CPU_286 };
// RUN_ABORTED: ended by an Abort from the critical-error handler, as DOS
// ends a program then (no 4Ch: files closed, vectors 22h-24h put back).
enum run_state { RUN_EXITED, RUN_FAULTED, RUN_HUNG, RUN_STOPPED, RUN_ABORTED };

// The critical errors the harness raises (INT 24h's code in DI).
enum critical_kind { CRITICAL_WRITE_PROTECTED = 0, CRITICAL_NOT_READY = 2 };

// What a critical-error handler answers in AL.
enum critical_answer { ANSWER_IGNORE, ANSWER_RETRY, ANSWER_ABORT, ANSWER_FAIL };

const int MACHINE_MAX_FAIL_CALLS = 4;
const int MACHINE_MAX_CRITICALS = 8;

// How the machine reaches the outside world. Every callback but port_in
// may be null.
struct machine_io {
    uint8_t (*port_in)(uint16_t port);
    void (*port_out)(uint16_t port, uint8_t byte);
    void (*write_stdout)(const uint8_t *bytes, size_t count);
    // Handle 2, for an .EXE.
    void (*write_stderr)(const uint8_t *bytes, size_t count);
    // Every instruction, before it runs: only with exact counting.
    void (*on_instruction)(uint64_t linear_address);
    // Every translated block the CPU runs, as its offset in the program's
    // segment and its size in bytes: only without exact counting.
    void (*on_block)(uint32_t offset, uint32_t size);
};

struct machine_options {
    cpu_model cpu = CPU_386;
    // Exact: a hook on every instruction counts instructions, checks them
    // against an 8086 when asked, and calls on_instruction. Otherwise the
    // budget counts blocks, which is many times faster.
    bool exact = true;
    unsigned long long budget = 200000000ULL;
    bool fail_close = false;        // the close closes, then reports failure
    // These INT 21h calls fail (the Nth call, counted from 1); 0: none.
    unsigned long fail_calls[MACHINE_MAX_FAIL_CALLS] = {};
    unsigned long fail_read = 0;    // the Nth 3Fh read fails; 0: none
    // Handles the program may have open at once beyond the standard five
    // (CONFIG.SYS's FILES=); one more open or create fails with 4.
    int handles = 16;
    // The Nth INT 21h call meets a critical error of this kind on drive
    // C:, critical_times times in a row (a Retry past them succeeds);
    // only a call that touches the disk, and write-protection only one
    // that writes. DOS's own handler (the vector left as it was) asks
    // "Abort, Retry, Ignore, Fail?" on the screen and takes prompt_answer.
    unsigned long critical_call = 0;
    critical_kind critical = CRITICAL_NOT_READY;
    int critical_times = 1;
    critical_answer prompt_answer = ANSWER_FAIL;
    // For the fuzzer's self-test: the first '7' of each read from a file
    // reaches the program as '8'.
    bool plant_divergence = false;
};

// What one run gave.
struct machine_result {
    run_state state;
    int exit_status;                // with RUN_EXITED
    unsigned long long executed;    // instructions, or blocks when not exact
    unsigned long call_count;       // INT 21h calls made
    uint8_t calls[64];              // the first 64 calls' function numbers
    char message[256];              // why a run faulted or hung, with CS:IP
    // Each critical error raised: the answer, and whether the program's
    // own handler gave it (else DOS's prompt did).
    int critical_count;
    critical_answer answers[MACHINE_MAX_CRITICALS];
    bool by_program[MACHINE_MAX_CRITICALS];
};

// Sets up the machine for the program image; false with *error set.
bool machine_open(const uint8_t *program, size_t size, const machine_io &io,
                  const machine_options &options, const char *program_name,
                  char *error, size_t error_size);

// Serves an open of name from these bytes, which must stay valid; once a
// file is added, opens look at nothing else. Up to 4 files.
void machine_add_file(const char *name, const uint8_t *bytes, size_t size);
void machine_clear_files(void);

// What an .EXE reads from handle 0 (nothing unless set); the bytes must
// stay valid.
void machine_set_stdin(const uint8_t *bytes, size_t size);

// Changes the options between runs (all but cpu and exact, which are
// set by machine_open).
void machine_set_options(const machine_options &options);

// Runs the program once with these arguments (the command tail is built
// from them); false when they do not fit a command tail.
bool machine_run(int arg_count, const char *const *args, machine_result *result);

void machine_close(void);

// The program's segment, whose offset 0 is the PSP, in exact mode; fast mode
// moves it up by less than 4 KiB (see machine_open).
const uint32_t MACHINE_PSP_SEGMENT = 0x1000;
const uint32_t MACHINE_LOAD_OFFSET = 0x100;
const int MACHINE_MAX_TAIL = 126;
const uint32_t MACHINE_MAX_COM_SIZE = 0xFE00;

#endif
