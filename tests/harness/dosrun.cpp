// dosrun: runs a DOS .COM program in Unicorn's 16-bit x86 mode, with the
// simulated card on its I/O ports and the few INT 21h services that the
// DOS runtime uses. Its port trace is the host build's trace without the
// delay lines, so tests can compare the two builds event by event.

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicorn/unicorn.h>

#include "sim/sim.h"

const int EXIT_BAD_SETTING = 64;    // same status as the host build
const int EXIT_HANG = 124;
const int EXIT_SETUP = 125;
const int EXIT_FAULT = 126;

const uint32_t ENV_SEGMENT = 0x0F00;
const uint32_t PSP_SEGMENT = 0x1000;
const uint16_t TOP_OF_MEMORY = 0xA000;          // 640 KiB
const uint32_t MEMORY_SIZE = 0x110000;          // all that segment:offset reaches
const uint64_t UNREACHABLE = 0xFFFFF000;        // uc_emu_start's "until"
const uint32_t SEGMENT_SIZE = 0x10000;
const uint32_t LOAD_OFFSET = 0x100;
const uint32_t STACK_TOP = 0xFFFE;
const uint32_t MAX_COM_SIZE = 0xFE00;           // leaves room for a stack
const uint8_t FILL_BYTE = 0xA5;                 // DOS does not clear memory
const int TAIL_LENGTH_OFFSET = 0x80;
const int TAIL_TEXT_OFFSET = 0x81;
const int MAX_TAIL = 126;                       // 127 bytes with the CR
const int MAX_DOS_PATH = 128;
const unsigned long long DEFAULT_BUDGET = 200000000ULL;

const int FIRST_FILE_HANDLE = 5;                // 0-4 are the standard ones
const int MAX_FILES = 16;
const uint16_t DOS_FILE_NOT_FOUND = 2;
const uint16_t DOS_TOO_MANY_FILES = 4;
const uint16_t DOS_ACCESS_DENIED = 5;
const uint16_t DOS_BAD_HANDLE = 6;
const uint16_t DOS_STDOUT = 1;

const uint32_t FLAG_CF = 0x0001;
const uint16_t FLAGS_286_BITS = 0xF000;         // bits 12-15 of FLAGS

// Upper halves given to the 32-bit registers at start, so that code which
// uses them without clearing them first goes astray here as on real DOS.
const uint32_t GARBAGE_EAX = 0x5A5A0000;
const uint32_t GARBAGE_EBX = 0xA5A50000;
const uint32_t GARBAGE_ECX = 0xC3C30000;
const uint32_t GARBAGE_EDX = 0x3C3C0000;
const uint32_t GARBAGE_ESI = 0x69690000;
const uint32_t GARBAGE_EDI = 0x96960000;
const uint32_t GARBAGE_EBP = 0x7E7E0000;
const uint32_t GARBAGE_ESP = 0xE1E10000;

enum cpu_model { CPU_386, CPU_8086, CPU_286 };
enum run_state { RUNNING, EXITED, FAULTED, HUNG };

struct options {
    bool fail_close;
    unsigned long fail_call;    // 1-based; 0: none
    bool stats;
    unsigned long long budget;
    const char *symbols_path;
    cpu_model cpu;
    const char *program;
    int arg_count;
    char **args;
};

struct symbol {
    uint32_t address;
    char name[128];
    unsigned long long count;
};

static uc_engine *uc;
static options opt;
static run_state state = RUNNING;
static int exit_status;
static unsigned long long executed;
static bool pushf_pending;
static int host_fd[MAX_FILES];

static symbol *symbols;
static int symbol_count;
static unsigned long long outside_count;   // before the first symbol or out of segment
static int last_symbol = -1;

static uint8_t io_buffer[SEGMENT_SIZE];

// The INT 21h calls made so far and their function numbers, for --stats.
const int MAX_LOGGED_CALLS = 64;
static unsigned long call_count;
static uint8_t call_log[MAX_LOGGED_CALLS];

static void usage(void)
{
    fprintf(stderr,
            "usage: dosrun [--fail-close] [--fail-call N] [--budget N] [--stats] "
            "[--symbols FILE] [--cpu 8086|286] PROGRAM.COM [ARG...]\n");
}

static void setup_error(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    fputs("dosrun: ", stderr);
    vfprintf(stderr, format, ap);
    fputc('\n', stderr);
    va_end(ap);
}

static uint32_t reg(int id)
{
    uint32_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
}

static void set_reg(int id, uint32_t value)
{
    uc_reg_write(uc, id, &value);
}

// Reports a fault of the emulated program and stops the run.
static void fault(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    fprintf(stderr, "dosrun: %04x:%04x: ", reg(UC_X86_REG_CS) & 0xFFFF,
            reg(UC_X86_REG_EIP) & 0xFFFF);
    vfprintf(stderr, format, ap);
    fputc('\n', stderr);
    va_end(ap);
    state = FAULTED;
    uc_emu_stop(uc);
}

static uint32_t linear(uint32_t segment, uint32_t offset)
{
    return (segment & 0xFFFF) * 16 + offset;
}

static void set_carry(bool carry)
{
    uint32_t flags = reg(UC_X86_REG_EFLAGS);
    flags = carry ? (flags | FLAG_CF) : (flags & ~FLAG_CF);
    set_reg(UC_X86_REG_EFLAGS, flags);
}

static void dos_fail(uint16_t code)
{
    set_reg(UC_X86_REG_AX, code);
    set_carry(true);
}

static void dos_ok(uint16_t ax)
{
    set_reg(UC_X86_REG_AX, ax);
    set_carry(false);
}

// The host descriptor for a DOS handle from 3Dh, or -1.
static int file_slot(uint16_t handle)
{
    int slot = handle - FIRST_FILE_HANDLE;
    if (slot < 0 || slot >= MAX_FILES || host_fd[slot] < 0)
        return -1;
    return slot;
}

// Checks that DS:DX..+count stays inside the segment, as DOS needs.
static bool buffer_fits(uint32_t dx, uint32_t count, const char *what)
{
    if (dx + count > SEGMENT_SIZE) {
        fault("%s: buffer DS:%04x with %u bytes crosses the segment end",
              what, dx, count);
        return false;
    }
    return true;
}

static void dos_open(void)
{
    uint32_t ds = reg(UC_X86_REG_DS);
    uint32_t dx = reg(UC_X86_REG_DX) & 0xFFFF;
    uint32_t mode = reg(UC_X86_REG_AX) & 0xFF;
    if (mode != 0) {
        fault("int 21h 3dh: access mode %02xh not served (only 0, read)", mode);
        return;
    }
    char name[MAX_DOS_PATH + 1];
    uint32_t room = SEGMENT_SIZE - dx < MAX_DOS_PATH ? SEGMENT_SIZE - dx
                                                      : MAX_DOS_PATH;
    uc_mem_read(uc, linear(ds, dx), name, room);
    name[room] = '\0';
    if (strlen(name) == room) {
        fault("int 21h 3dh: name at DS:%04x has no NUL within %u bytes",
              dx, room);
        return;
    }

    int slot = 0;
    while (slot < MAX_FILES && host_fd[slot] >= 0)
        slot++;
    if (slot == MAX_FILES) {
        dos_fail(DOS_TOO_MANY_FILES);
        return;
    }
    int fd = open(name, O_RDONLY);
    if (fd < 0) {
        dos_fail(errno == EACCES ? DOS_ACCESS_DENIED : DOS_FILE_NOT_FOUND);
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        dos_fail(DOS_ACCESS_DENIED);
        return;
    }
    host_fd[slot] = fd;
    dos_ok(FIRST_FILE_HANDLE + slot);
}

static void dos_read(void)
{
    uint16_t handle = reg(UC_X86_REG_BX);
    uint32_t count = reg(UC_X86_REG_CX) & 0xFFFF;
    uint32_t dx = reg(UC_X86_REG_DX) & 0xFFFF;
    if (handle < FIRST_FILE_HANDLE) {
        fault("int 21h 3fh: read from standard handle %u not served", handle);
        return;
    }
    int slot = file_slot(handle);
    if (slot < 0) {
        dos_fail(DOS_BAD_HANDLE);
        return;
    }
    if (!buffer_fits(dx, count, "int 21h 3fh"))
        return;
    uint32_t done = 0;
    while (done < count) {
        ssize_t got = read(host_fd[slot], io_buffer + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            dos_fail(DOS_ACCESS_DENIED);
            return;
        }
        if (got == 0)
            break;
        done += got;
    }
    uc_mem_write(uc, linear(reg(UC_X86_REG_DS), dx), io_buffer, done);
    dos_ok(done);
}

static void dos_close(void)
{
    int slot = file_slot(reg(UC_X86_REG_BX));
    if (slot < 0) {
        dos_fail(DOS_BAD_HANDLE);
        return;
    }
    close(host_fd[slot]);
    host_fd[slot] = -1;
    if (opt.fail_close)
        dos_fail(DOS_BAD_HANDLE);
    else
        set_carry(false);
}

static void dos_write(void)
{
    uint16_t handle = reg(UC_X86_REG_BX);
    uint32_t count = reg(UC_X86_REG_CX) & 0xFFFF;
    uint32_t dx = reg(UC_X86_REG_DX) & 0xFFFF;
    if (handle != DOS_STDOUT) {
        if (file_slot(handle) >= 0)
            dos_fail(DOS_ACCESS_DENIED);   // opened for reading only
        else if (handle < FIRST_FILE_HANDLE)
            fault("int 21h 40h: write to handle %u not served", handle);
        else
            dos_fail(DOS_BAD_HANDLE);
        return;
    }
    if (!buffer_fits(dx, count, "int 21h 40h"))
        return;
    uc_mem_read(uc, linear(reg(UC_X86_REG_DS), dx), io_buffer, count);
    dos_ok(fwrite(io_buffer, 1, count, stdout));
}

static void dos_print(void)
{
    uint32_t dx = reg(UC_X86_REG_DX) & 0xFFFF;
    uint32_t room = SEGMENT_SIZE - dx;
    uc_mem_read(uc, linear(reg(UC_X86_REG_DS), dx), io_buffer, room);
    uint8_t *end = (uint8_t *)memchr(io_buffer, '$', room);
    if (!end) {
        fault("int 21h 09h: no '$' after DS:%04x in the segment", dx);
        return;
    }
    fwrite(io_buffer, 1, end - io_buffer, stdout);
    set_reg(UC_X86_REG_AL, '$');
}

// The error DOS gives when the call fails for a reason the program cannot
// see coming: no handle free for an open, a sector that cannot be read or
// written (access denied), a handle DOS no longer knows for a close. 0 for
// the calls that cannot fail: 09h has no error return, 4Ch does not return.
static uint16_t injected_error(uint32_t function)
{
    switch (function) {
    case 0x3D: return DOS_TOO_MANY_FILES;
    case 0x3E: return DOS_BAD_HANDLE;
    case 0x3F: return DOS_ACCESS_DENIED;
    case 0x40: return DOS_ACCESS_DENIED;
    }
    return 0;
}

// --fail-call: the call does nothing and reports its error with CF set.
static bool fail_this_call(uint32_t function)
{
    call_count++;
    if (call_count <= MAX_LOGGED_CALLS)
        call_log[call_count - 1] = function;
    uint16_t code = injected_error(function);
    if (call_count != opt.fail_call || code == 0)
        return false;
    dos_fail(code);
    return true;
}

static void on_int21(void)
{
    uint32_t ah = (reg(UC_X86_REG_AX) >> 8) & 0xFF;
    if (fail_this_call(ah))
        return;
    switch (ah) {
    case 0x09: dos_print(); break;
    case 0x3D: dos_open(); break;
    case 0x3E: dos_close(); break;
    case 0x3F: dos_read(); break;
    case 0x40: dos_write(); break;
    case 0x4C:
        exit_status = reg(UC_X86_REG_AX) & 0xFF;
        state = EXITED;
        uc_emu_stop(uc);
        break;
    default:
        fault("int 21h function %02xh not served", ah);
        break;
    }
}

// Unicorn calls this for INT n and for CPU exceptions. Nothing is pushed
// and EIP already points after an INT instruction.
static void on_interrupt(uc_engine *, uint32_t number, void *)
{
    if (state != RUNNING)
        return;
    uint8_t before[2] = { 0, 0 };
    uint32_t ip = reg(UC_X86_REG_EIP) & 0xFFFF;
    bool software = ip >= 2 &&
        uc_mem_read(uc, linear(reg(UC_X86_REG_CS), ip - 2), before, 2) ==
            UC_ERR_OK &&
        before[0] == 0xCD && before[1] == number;
    if (software && number == 0x21)
        on_int21();
    else if (software)
        fault("int %02xh not served", number);
    else
        fault("CPU exception %u (or int3/into)", number);
}

static uint32_t on_in(uc_engine *, uint32_t port, int size, void *)
{
    if (state != RUNNING)
        return 0xFFFFFFFF;
    if (size != 1) {
        fault("in of %d bytes from port %03x; only byte access is served",
              size, port);
        return 0xFFFFFFFF;
    }
    return sim_in(port);
}

static void on_out(uc_engine *, uint32_t port, int size, uint32_t value,
                   void *)
{
    if (state != RUNNING)
        return;
    if (size != 1) {
        fault("out of %d bytes to port %03x; only byte access is served",
              size, port);
        return;
    }
    sim_out(port, value & 0xFF);
}

static bool on_bad_memory(uc_engine *, uc_mem_type type, uint64_t address,
                          int size, int64_t, void *)
{
    const char *what = type == UC_MEM_FETCH_UNMAPPED ? "fetch"
                     : type == UC_MEM_WRITE_UNMAPPED ? "write"
                     : type == UC_MEM_READ_UNMAPPED ? "read" : "access";
    fault("%s of %d bytes at linear %llx, outside memory", what, size,
          (unsigned long long)address);
    return false;
}

// The word that pushf just stored, as an 8086 (bits 12-15 set) or a 286
// in real mode (bits 12-15 clear) would have stored it.
static void patch_pushed_flags(void)
{
    uint32_t at = linear(reg(UC_X86_REG_SS), reg(UC_X86_REG_SP) & 0xFFFF);
    uint16_t word = 0;
    uc_mem_read(uc, at, &word, 2);
    if (opt.cpu == CPU_8086)
        word |= FLAGS_286_BITS;
    else
        word &= ~FLAGS_286_BITS;
    uc_mem_write(uc, at, &word, 2);
}

static bool is_8086_prefix(uint8_t byte)
{
    return byte == 0x26 || byte == 0x2E || byte == 0x36 || byte == 0x3E ||
           byte == 0xF0 || byte == 0xF2 || byte == 0xF3;
}

static bool is_386_prefix(uint8_t byte)
{
    return byte == 0x64 || byte == 0x65 || byte == 0x66 || byte == 0x67;
}

static bool is_after_8086_opcode(uint8_t op)
{
    return op == 0x0F || (op >= 0x60 && op <= 0x62) ||
           (op >= 0x68 && op <= 0x6F) || op == 0xC0 || op == 0xC1 ||
           op == 0xC8 || op == 0xC9;
}

// Fails the run on an instruction an 8086 lacks; notes a pushf.
// Returns false when the run was stopped.
static bool check_8086_instruction(uint64_t address, uint32_t size)
{
    uint8_t bytes[16];
    uint32_t n = size == 0 || size > sizeof bytes ? 1 : size;
    if (uc_mem_read(uc, address, bytes, n) != UC_ERR_OK)
        return true;   // the fetch itself will fault
    uint32_t i = 0;
    while (i < n && is_8086_prefix(bytes[i]))
        i++;
    if (i < n && is_386_prefix(bytes[i])) {
        fault("prefix %02xh does not exist on an 8086", bytes[i]);
        return false;
    }
    if (i < n && is_after_8086_opcode(bytes[i])) {
        fault("opcode %02xh does not exist on an 8086", bytes[i]);
        return false;
    }
    if (i < n && bytes[i] == 0x9C)
        pushf_pending = true;
    return true;
}

static void count_in_symbol(uint64_t address)
{
    uint64_t base = PSP_SEGMENT * 16;
    if (address < base || address - base >= SEGMENT_SIZE) {
        outside_count++;
        return;
    }
    uint32_t offset = address - base;
    int k = last_symbol;
    if (k >= 0 && symbols[k].address <= offset &&
        (k + 1 == symbol_count || symbols[k + 1].address > offset)) {
        symbols[k].count++;
        return;
    }
    int lo = 0, hi = symbol_count - 1;
    k = -1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (symbols[mid].address <= offset) {
            k = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    last_symbol = k;
    if (k < 0)
        outside_count++;
    else
        symbols[k].count++;
}

// Runs before every instruction: the budget, the per-function counts, the
// old-CPU checks and the FLAGS patch after a pushf.
static void on_code(uc_engine *, uint64_t address, uint32_t size, void *)
{
    if (state != RUNNING)
        return;
    if (pushf_pending) {
        patch_pushed_flags();
        pushf_pending = false;
    }
    if (executed == opt.budget) {
        state = HUNG;
        uc_emu_stop(uc);
        return;
    }
    if (opt.cpu != CPU_386 && !check_8086_instruction(address, size))
        return;
    executed++;
    if (symbol_count > 0)
        count_in_symbol(address);
}

static int by_address(const void *a, const void *b)
{
    uint32_t x = ((const symbol *)a)->address;
    uint32_t y = ((const symbol *)b)->address;
    return x < y ? -1 : x > y;
}

static int by_count(const void *a, const void *b)
{
    unsigned long long x = ((const symbol *)a)->count;
    unsigned long long y = ((const symbol *)b)->count;
    if (x != y)
        return x > y ? -1 : 1;
    return by_address(a, b);
}

// Reads the text symbols of `nm -n` output: "address type name" lines.
static bool load_symbols(const char *path)
{
    FILE *file = fopen(path, "r");
    if (!file) {
        setup_error("%s: cannot open the symbol file", path);
        return false;
    }
    int room = 0;
    char line[512];
    while (fgets(line, sizeof line, file)) {
        unsigned long long address;
        char type;
        int name_at = 0;
        if (sscanf(line, "%llx %c %n", &address, &type, &name_at) != 2 ||
            name_at == 0)
            continue;
        // The rest of the line, so that `nm -C` names with spaces work.
        char *name = line + name_at;
        name[strcspn(name, "\r\n")] = '\0';
        if (type != 'T' && type != 't' && type != 'W' && type != 'w')
            continue;
        if (symbol_count == room) {
            room = room ? room * 2 : 64;
            symbols = (symbol *)realloc(symbols, room * sizeof *symbols);
            if (!symbols) {
                fclose(file);
                setup_error("out of memory");
                return false;
            }
        }
        symbol *s = &symbols[symbol_count++];
        s->address = address;
        snprintf(s->name, sizeof s->name, "%.127s", name);
        s->count = 0;
    }
    fclose(file);
    if (symbol_count == 0) {
        setup_error("%s: no text symbols", path);
        return false;
    }
    qsort(symbols, symbol_count, sizeof *symbols, by_address);
    return true;
}

static void print_stats(void)
{
    fprintf(stderr, "instructions: %llu\n", executed);
    fprintf(stderr, "int 21h calls: %lu:", call_count);
    for (unsigned long i = 0; i < call_count && i < MAX_LOGGED_CALLS; i++)
        fprintf(stderr, " %02x", call_log[i]);
    fputc('\n', stderr);
    if (symbol_count == 0)
        return;
    qsort(symbols, symbol_count, sizeof *symbols, by_count);
    for (int i = 0; i < symbol_count; i++) {
        if (symbols[i].count)
            fprintf(stderr, "instructions in %s: %llu\n", symbols[i].name,
                    symbols[i].count);
    }
    if (outside_count)
        fprintf(stderr, "instructions in (no symbol): %llu\n", outside_count);
}

static bool parse_count(const char *text, unsigned long long *value)
{
    char *end;
    errno = 0;
    *value = strtoull(text, &end, 10);
    return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0;
}

static bool parse_options(int argc, char **argv)
{
    opt.budget = DEFAULT_BUDGET;
    opt.cpu = CPU_386;
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        const char *name = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strcmp(name, "--") == 0) {
            i++;
            break;
        } else if (strcmp(name, "--fail-close") == 0) {
            opt.fail_close = true;
        } else if (strcmp(name, "--fail-call") == 0 && value) {
            unsigned long long n;
            if (!parse_count(value, &n) || n == 0) {
                setup_error("--fail-call %s: not a call number (1 is the first)", value);
                return false;
            }
            opt.fail_call = n;
            i++;
        } else if (strcmp(name, "--stats") == 0) {
            opt.stats = true;
        } else if (strcmp(name, "--budget") == 0 && value) {
            if (!parse_count(value, &opt.budget)) {
                setup_error("--budget %s: not a count", value);
                return false;
            }
            i++;
        } else if (strcmp(name, "--symbols") == 0 && value) {
            opt.symbols_path = value;
            i++;
        } else if (strcmp(name, "--cpu") == 0 && value) {
            if (strcmp(value, "8086") == 0) {
                opt.cpu = CPU_8086;
            } else if (strcmp(value, "286") == 0) {
                opt.cpu = CPU_286;
            } else {
                setup_error("--cpu %s: use 8086 or 286", value);
                return false;
            }
            i++;
        } else {
            setup_error("%s: unknown option or missing value", name);
            usage();
            return false;
        }
    }
    if (i >= argc) {
        usage();
        return false;
    }
    opt.program = argv[i];
    opt.arg_count = argc - i - 1;
    opt.args = argv + i + 1;
    return true;
}

// The command tail: " ARG1 ARG2", its length at 0x80 and a CR after it.
static bool build_tail(uint8_t *psp)
{
    int length = 0;
    for (int i = 0; i < opt.arg_count; i++) {
        int n = strlen(opt.args[i]);
        if (length + 1 + n > MAX_TAIL) {
            setup_error("the arguments need more than the %d characters "
                        "of a command tail", MAX_TAIL);
            return false;
        }
        psp[TAIL_TEXT_OFFSET + length] = ' ';
        memcpy(psp + TAIL_TEXT_OFFSET + length + 1, opt.args[i], n);
        length += 1 + n;
    }
    psp[TAIL_LENGTH_OFFSET] = length;
    psp[TAIL_TEXT_OFFSET + length] = '\r';
    return true;
}

// The environment block: one string, an empty one, then a count of 1 and
// the program's path, which DOS 3+ puts after the strings.
static int build_environment(uint8_t *env, int room)
{
    const char *base = strrchr(opt.program, '/');
    base = base ? base + 1 : opt.program;
    int n = snprintf((char *)env, room, "PATH=C:\\DOS");
    env[n++] = '\0';
    env[n++] = '\0';
    env[n++] = 1;
    env[n++] = 0;
    n += snprintf((char *)env + n, room - n - 1, "C:\\%.64s", base);
    for (int i = 0; i < n; i++) {
        if (env[i] >= 'a' && env[i] <= 'z')
            env[i] -= 'a' - 'A';
    }
    env[n++] = '\0';
    return n;
}

static long read_program(uint8_t *image)
{
    FILE *file = fopen(opt.program, "rb");
    if (!file) {
        setup_error("%s: cannot open", opt.program);
        return -1;
    }
    size_t size = fread(image, 1, MAX_COM_SIZE + 1, file);
    bool failed = ferror(file);
    fclose(file);
    if (failed) {
        setup_error("%s: cannot read", opt.program);
        return -1;
    }
    if (size > MAX_COM_SIZE) {
        setup_error("%s: larger than %u bytes, too big for a .COM",
                    opt.program, MAX_COM_SIZE);
        return -1;
    }
    return size;
}

// Memory, PSP, program and registers as DOS leaves them for a .COM.
static bool load(void)
{
    static uint8_t segment[SEGMENT_SIZE];
    memset(segment, FILL_BYTE, sizeof segment);
    memset(segment, 0, LOAD_OFFSET);
    long size = read_program(segment + LOAD_OFFSET);
    if (size < 0)
        return false;
    segment[0] = 0xCD;                     // INT 20h
    segment[1] = 0x20;
    segment[2] = TOP_OF_MEMORY & 0xFF;
    segment[3] = TOP_OF_MEMORY >> 8;
    segment[0x2C] = ENV_SEGMENT & 0xFF;
    segment[0x2D] = ENV_SEGMENT >> 8;
    segment[0x50] = 0xCD;                  // INT 21h; RETF
    segment[0x51] = 0x21;
    segment[0x52] = 0xCB;
    memset(segment + 0x5D, ' ', 11);       // empty FCBs
    memset(segment + 0x6D, ' ', 11);
    if (!build_tail(segment))
        return false;
    segment[STACK_TOP] = 0;                // the 0 word a RET returns through
    segment[STACK_TOP + 1] = 0;

    uint8_t env[256] = { 0 };
    int env_size = build_environment(env, sizeof env);

    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
    if (err == UC_ERR_OK)
        err = uc_mem_map(uc, 0, MEMORY_SIZE, UC_PROT_ALL);
    if (err == UC_ERR_OK)
        err = uc_mem_write(uc, linear(ENV_SEGMENT, 0), env, env_size);
    if (err == UC_ERR_OK)
        err = uc_mem_write(uc, linear(PSP_SEGMENT, 0), segment,
                           sizeof segment);
    if (err != UC_ERR_OK) {
        setup_error("unicorn: %s", uc_strerror(err));
        return false;
    }

    set_reg(UC_X86_REG_CS, PSP_SEGMENT);
    set_reg(UC_X86_REG_DS, PSP_SEGMENT);
    set_reg(UC_X86_REG_ES, PSP_SEGMENT);
    set_reg(UC_X86_REG_SS, PSP_SEGMENT);
    set_reg(UC_X86_REG_EAX, GARBAGE_EAX);
    set_reg(UC_X86_REG_EBX, GARBAGE_EBX);
    set_reg(UC_X86_REG_ECX, GARBAGE_ECX | 0x00FF);
    set_reg(UC_X86_REG_EDX, GARBAGE_EDX | PSP_SEGMENT);
    set_reg(UC_X86_REG_ESI, GARBAGE_ESI | LOAD_OFFSET);
    set_reg(UC_X86_REG_EDI, GARBAGE_EDI | STACK_TOP);
    set_reg(UC_X86_REG_EBP, GARBAGE_EBP | 0x091C);
    set_reg(UC_X86_REG_ESP, GARBAGE_ESP | STACK_TOP);
    set_reg(UC_X86_REG_EFLAGS, 0x0202);    // IF set, DF clear
    return true;
}

static bool add_hooks(void)
{
    uc_hook hook;
    uc_err err = uc_hook_add(uc, &hook, UC_HOOK_INSN, (void *)on_in, nullptr,
                             1, 0, UC_X86_INS_IN);
    if (err == UC_ERR_OK)
        err = uc_hook_add(uc, &hook, UC_HOOK_INSN, (void *)on_out, nullptr,
                          1, 0, UC_X86_INS_OUT);
    if (err == UC_ERR_OK)
        err = uc_hook_add(uc, &hook, UC_HOOK_INTR, (void *)on_interrupt,
                          nullptr, 1, 0);
    if (err == UC_ERR_OK)
        err = uc_hook_add(uc, &hook, UC_HOOK_MEM_INVALID,
                          (void *)on_bad_memory, nullptr, 1, 0);
    if (err == UC_ERR_OK)
        err = uc_hook_add(uc, &hook, UC_HOOK_CODE, (void *)on_code, nullptr,
                          1, 0);
    if (err != UC_ERR_OK) {
        setup_error("unicorn: %s", uc_strerror(err));
        return false;
    }
    return true;
}

static int finish(int status)
{
    fflush(stdout);
    if (opt.stats)
        print_stats();
    sim_flush();
    for (int i = 0; i < MAX_FILES; i++) {
        if (host_fd[i] >= 0)
            close(host_fd[i]);
    }
    if (uc)
        uc_close(uc);
    free(symbols);
    return status;
}

int main(int argc, char **argv)
{
    for (int i = 0; i < MAX_FILES; i++)
        host_fd[i] = -1;
    if (!sim_configure_from_env())
        return finish(EXIT_BAD_SETTING);
    if (!parse_options(argc, argv))
        return finish(EXIT_SETUP);
    if (opt.symbols_path) {
        opt.stats = true;
        if (!load_symbols(opt.symbols_path))
            return finish(EXIT_SETUP);
    }
    if (!load() || !add_hooks())
        return finish(EXIT_SETUP);

    uc_err err = uc_emu_start(uc, linear(PSP_SEGMENT, LOAD_OFFSET),
                              UNREACHABLE, 0, 0);
    switch (state) {
    case EXITED:
        return finish(exit_status);
    case FAULTED:
        return finish(EXIT_FAULT);
    case HUNG:
        fprintf(stderr, "dosrun: %04x:%04x: instruction budget of %llu "
                "used up; the program hangs\n", reg(UC_X86_REG_CS) & 0xFFFF,
                reg(UC_X86_REG_EIP) & 0xFFFF, opt.budget);
        return finish(EXIT_HANG);
    case RUNNING:
        break;
    }
    fprintf(stderr, "dosrun: %04x:%04x: emulation stopped without an exit "
            "(%s)\n", reg(UC_X86_REG_CS) & 0xFFFF,
            reg(UC_X86_REG_EIP) & 0xFFFF,
            err == UC_ERR_OK ? "hlt or an unexpected stop" : uc_strerror(err));
    return finish(EXIT_FAULT);
}
