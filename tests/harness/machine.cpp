#include "machine.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicorn/unicorn.h>

const uint32_t ENV_SEGMENT = 0x0F00;
const uint16_t TOP_OF_MEMORY = 0xA000;          // 640 KiB
const uint32_t MEMORY_SIZE = 0x110000;          // all that segment:offset reaches
const uint64_t UNREACHABLE = 0xFFFFF000;        // uc_emu_start's "until"
const uint32_t SEGMENT_SIZE = 0x10000;
const uint32_t PAGE_SIZE = 0x1000;              // Unicorn's, as the 386's
const uint32_t LOAD_OFFSET = MACHINE_LOAD_OFFSET;
const uint32_t STACK_TOP = 0xFFFE;
const uint8_t FILL_BYTE = 0xA5;                 // DOS does not clear memory
const int TAIL_LENGTH_OFFSET = 0x80;
const int TAIL_TEXT_OFFSET = 0x81;
const int MAX_TAIL = MACHINE_MAX_TAIL;          // 127 bytes with the CR
const int MAX_DOS_PATH = 128;
const int ENV_SIZE = 256;

const int FIRST_FILE_HANDLE = 5;                // 0-4 are the standard ones
const int MAX_FILES = 16;
const int MAX_MEMORY_FILES = 4;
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

enum { RUNNING = -1 };

struct memory_file {
    char name[MAX_DOS_PATH + 1];
    const uint8_t *bytes;
    size_t size;
};

// A DOS handle from 3Dh: a host descriptor, or a file served from memory.
struct open_file {
    bool used;
    int host_fd;
    const memory_file *memory;
    size_t position;
};

static uc_engine *uc;
// The program's segment: MACHINE_PSP_SEGMENT, moved up in fast mode (see
// machine_open).
static uint32_t psp_segment = MACHINE_PSP_SEGMENT;
static machine_io io;
static machine_options opt;
static int state = RUNNING;
static machine_result *result;
static bool pushf_pending;
static unsigned long read_count;
static open_file files[MAX_FILES];
static memory_file memory_files[MAX_MEMORY_FILES];
static int memory_file_count;
static bool memory_written;                     // the first run writes it all

static uint8_t program_image[SEGMENT_SIZE];     // the segment as DOS loads it
static size_t program_size;
static uint8_t env_block[ENV_SIZE];
static int env_size;
static uint8_t wanted[SEGMENT_SIZE];
static uint8_t current[SEGMENT_SIZE];
static uint8_t io_buffer[SEGMENT_SIZE];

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

static void stop(int new_state)
{
    state = new_state;
    uc_emu_stop(uc);
}

// Notes why the emulated program failed, with where it was, and stops it.
static void fault(const char *format, ...)
{
    int n = snprintf(result->message, sizeof result->message, "%04x:%04x: ",
                     reg(UC_X86_REG_CS) & 0xFFFF, reg(UC_X86_REG_EIP) & 0xFFFF);
    va_list ap;
    va_start(ap, format);
    vsnprintf(result->message + n, sizeof result->message - n, format, ap);
    va_end(ap);
    stop(RUN_FAULTED);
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

// The open file for a DOS handle from 3Dh, or null.
static open_file *file_of(uint16_t handle)
{
    int slot = handle - FIRST_FILE_HANDLE;
    if (slot < 0 || slot >= MAX_FILES || !files[slot].used)
        return nullptr;
    return &files[slot];
}

static void release(open_file *file)
{
    if (file->host_fd >= 0)
        close(file->host_fd);
    file->used = false;
    file->host_fd = -1;
    file->memory = nullptr;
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

static const memory_file *memory_file_named(const char *name)
{
    for (int i = 0; i < memory_file_count; i++)
        if (strcmp(memory_files[i].name, name) == 0)
            return &memory_files[i];
    return nullptr;
}

// Opens name on the host or among the files served from memory; 0 or the
// DOS error code.
static uint16_t open_named(const char *name, open_file *file)
{
    file->host_fd = -1;
    file->memory = nullptr;
    file->position = 0;
    if (memory_file_count > 0) {
        file->memory = memory_file_named(name);
        return file->memory ? 0 : DOS_FILE_NOT_FOUND;
    }
    int fd = open(name, O_RDONLY);
    if (fd < 0)
        return errno == EACCES ? DOS_ACCESS_DENIED : DOS_FILE_NOT_FOUND;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    file->host_fd = fd;
    return 0;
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
    while (slot < MAX_FILES && files[slot].used)
        slot++;
    if (slot == MAX_FILES) {
        dos_fail(DOS_TOO_MANY_FILES);
        return;
    }
    uint16_t error = open_named(name, &files[slot]);
    if (error) {
        dos_fail(error);
        return;
    }
    files[slot].used = true;
    dos_ok(FIRST_FILE_HANDLE + slot);
}

// Up to count bytes from the file into io_buffer; -1 on a host error.
static long read_bytes(open_file *file, uint32_t count)
{
    if (file->memory) {
        size_t left = file->memory->size - file->position;
        size_t n = count < left ? count : left;
        memcpy(io_buffer, file->memory->bytes + file->position, n);
        file->position += n;
        return (long)n;
    }
    uint32_t done = 0;
    while (done < count) {
        ssize_t got = read(file->host_fd, io_buffer + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

static void plant_divergence(long count)
{
    uint8_t *seven = (uint8_t *)memchr(io_buffer, '7', count);
    if (seven)
        *seven = '8';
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
    open_file *file = file_of(handle);
    if (!file) {
        dos_fail(DOS_BAD_HANDLE);
        return;
    }
    if (!buffer_fits(dx, count, "int 21h 3fh"))
        return;
    long done = read_bytes(file, count);
    if (done < 0) {
        dos_fail(DOS_ACCESS_DENIED);
        return;
    }
    if (opt.plant_divergence)
        plant_divergence(done);
    uc_mem_write(uc, linear(reg(UC_X86_REG_DS), dx), io_buffer, done);
    dos_ok(done);
}

static void dos_close(void)
{
    open_file *file = file_of(reg(UC_X86_REG_BX));
    if (!file) {
        dos_fail(DOS_BAD_HANDLE);
        return;
    }
    release(file);
    if (opt.fail_close)
        dos_fail(DOS_BAD_HANDLE);
    else
        set_carry(false);
}

static void put_stdout(const uint8_t *bytes, size_t count)
{
    if (io.write_stdout)
        io.write_stdout(bytes, count);
}

static void dos_write(void)
{
    uint16_t handle = reg(UC_X86_REG_BX);
    uint32_t count = reg(UC_X86_REG_CX) & 0xFFFF;
    uint32_t dx = reg(UC_X86_REG_DX) & 0xFFFF;
    if (handle != DOS_STDOUT) {
        if (file_of(handle))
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
    put_stdout(io_buffer, count);
    dos_ok(count);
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
    put_stdout(io_buffer, end - io_buffer);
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

// Counts the call; when fail_call or fail_read names it, the call does
// nothing and reports its error with CF set.
static bool fail_this_call(uint32_t function)
{
    unsigned long n = ++result->call_count;
    if (n <= sizeof result->calls)
        result->calls[n - 1] = function;
    uint16_t code = injected_error(function);
    bool fail = n == opt.fail_call;
    if (function == 0x3F)
        fail = fail || ++read_count == opt.fail_read;
    if (!fail || code == 0)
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
        result->exit_status = reg(UC_X86_REG_AX) & 0xFF;
        stop(RUN_EXITED);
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
    return io.port_in(port);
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
    if (io.port_out)
        io.port_out(port, value & 0xFF);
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

static void hang(void)
{
    snprintf(result->message, sizeof result->message,
             "%04x:%04x: instruction budget of %llu used up; the program hangs",
             reg(UC_X86_REG_CS) & 0xFFFF, reg(UC_X86_REG_EIP) & 0xFFFF, opt.budget);
    stop(RUN_HUNG);
}

// Exact mode, before every instruction: the budget, the old-CPU checks,
// the FLAGS patch after a pushf, the caller's count.
static void on_code(uc_engine *, uint64_t address, uint32_t size, void *)
{
    if (state != RUNNING)
        return;
    if (pushf_pending) {
        patch_pushed_flags();
        pushf_pending = false;
    }
    if (result->executed == opt.budget) {
        hang();
        return;
    }
    if (opt.cpu != CPU_386 && !check_8086_instruction(address, size))
        return;
    result->executed++;
    if (io.on_instruction)
        io.on_instruction(address);
}

// Fast mode, before every block: the budget in blocks, the caller's count.
static void on_block(uc_engine *, uint64_t address, uint32_t size, void *)
{
    if (state != RUNNING)
        return;
    if (result->executed == opt.budget) {
        hang();
        return;
    }
    result->executed++;
    if (io.on_block)
        io.on_block((uint32_t)(address - psp_segment * 16), size);
}

// The command tail: " ARG1 ARG2", its length at 0x80 and a CR after it.
static bool build_tail(uint8_t *psp, int arg_count, const char *const *args)
{
    int length = 0;
    for (int i = 0; i < arg_count; i++) {
        int n = strlen(args[i]);
        if (length + 1 + n > MAX_TAIL)
            return false;
        psp[TAIL_TEXT_OFFSET + length] = ' ';
        memcpy(psp + TAIL_TEXT_OFFSET + length + 1, args[i], n);
        length += 1 + n;
    }
    psp[TAIL_LENGTH_OFFSET] = length;
    psp[TAIL_TEXT_OFFSET + length] = '\r';
    return true;
}

// The environment block: one string, an empty one, then a count of 1 and
// the program's path, which DOS 3+ puts after the strings.
static int build_environment(uint8_t *env, int room, const char *program)
{
    const char *base = strrchr(program, '/');
    base = base ? base + 1 : program;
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

// The program's segment as DOS leaves it, less the command tail.
static void build_image(const uint8_t *program, size_t size)
{
    uint8_t *segment = program_image;
    memset(segment, FILL_BYTE, SEGMENT_SIZE);
    memset(segment, 0, LOAD_OFFSET);
    memcpy(segment + LOAD_OFFSET, program, size);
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
    segment[STACK_TOP] = 0;                // the 0 word a RET returns through
    segment[STACK_TOP + 1] = 0;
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
    if (err == UC_ERR_OK && opt.exact)
        err = uc_hook_add(uc, &hook, UC_HOOK_CODE, (void *)on_code, nullptr,
                          1, 0);
    if (err == UC_ERR_OK && !opt.exact)
        err = uc_hook_add(uc, &hook, UC_HOOK_BLOCK, (void *)on_block, nullptr,
                          1, 0);
    return err == UC_ERR_OK;
}

bool machine_open(const uint8_t *program, size_t size, const machine_io &new_io,
                  const machine_options &options, const char *program_name,
                  char *error, size_t error_size)
{
    if (size > MACHINE_MAX_COM_SIZE) {
        snprintf(error, error_size, "larger than %u bytes, too big for a .COM",
                 MACHINE_MAX_COM_SIZE);
        return false;
    }
    io = new_io;
    opt = options;
    program_size = size;
    // Unicorn slows down every store to a 4 KiB page that holds translated
    // code, and the harness rewrites the program's .bss between runs. The
    // .bss follows the file, so in fast mode the segment is moved up until
    // the file's last paragraph starts a page: then only the file's last
    // bytes share a page with the .bss. That makes a short run 3 times
    // faster. Exact mode keeps the segment of its messages and symbols.
    psp_segment = MACHINE_PSP_SEGMENT;
    if (!options.exact) {
        uint32_t end = (LOAD_OFFSET + (uint32_t)size) & ~0xFu;
        psp_segment += ((PAGE_SIZE - end % PAGE_SIZE) % PAGE_SIZE) / 16;
    }
    build_image(program, size);
    memset(env_block, 0, sizeof env_block);
    env_size = build_environment(env_block, sizeof env_block, program_name);
    for (auto &file : files) {
        file.used = false;
        file.host_fd = -1;
    }
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
    if (err == UC_ERR_OK)
        err = uc_mem_map(uc, 0, MEMORY_SIZE, UC_PROT_ALL);
    if (err != UC_ERR_OK || !add_hooks()) {
        snprintf(error, error_size, "unicorn: %s", uc_strerror(err));
        return false;
    }
    memory_written = false;
    return true;
}

void machine_add_file(const char *name, const uint8_t *bytes, size_t size)
{
    if (memory_file_count == MAX_MEMORY_FILES)
        abort();
    memory_file *file = &memory_files[memory_file_count++];
    snprintf(file->name, sizeof file->name, "%s", name);
    file->bytes = bytes;
    file->size = size;
}

void machine_clear_files(void)
{
    memory_file_count = 0;
}

void machine_set_options(const machine_options &options)
{
    opt.fail_close = options.fail_close;
    opt.fail_call = options.fail_call;
    opt.fail_read = options.fail_read;
    opt.plant_divergence = options.plant_divergence;
    opt.budget = options.budget;
}

// Writes the wanted segment. After the first run only the bytes the last
// run changed are written back, so that the code pages, and Unicorn's
// translations of them, stay as they are.
static bool write_segment(void)
{
    uint32_t base = linear(psp_segment, 0);
    if (!memory_written) {
        memory_written = true;
        return uc_mem_write(uc, base, wanted, SEGMENT_SIZE) == UC_ERR_OK;
    }
    if (uc_mem_read(uc, base, current, SEGMENT_SIZE) != UC_ERR_OK)
        return false;
    uint32_t i = 0;
    while (i < SEGMENT_SIZE) {
        if (current[i] == wanted[i]) {
            i++;
            continue;
        }
        uint32_t start = i;
        while (i < SEGMENT_SIZE && current[i] != wanted[i])
            i++;
        if (uc_mem_write(uc, base + start, wanted + start, i - start) != UC_ERR_OK)
            return false;
    }
    return true;
}

static void set_start_registers(void)
{
    set_reg(UC_X86_REG_CS, psp_segment);
    set_reg(UC_X86_REG_DS, psp_segment);
    set_reg(UC_X86_REG_ES, psp_segment);
    set_reg(UC_X86_REG_SS, psp_segment);
    set_reg(UC_X86_REG_EAX, GARBAGE_EAX);
    set_reg(UC_X86_REG_EBX, GARBAGE_EBX);
    set_reg(UC_X86_REG_ECX, GARBAGE_ECX | 0x00FF);
    set_reg(UC_X86_REG_EDX, GARBAGE_EDX | psp_segment);
    set_reg(UC_X86_REG_ESI, GARBAGE_ESI | LOAD_OFFSET);
    set_reg(UC_X86_REG_EDI, GARBAGE_EDI | STACK_TOP);
    set_reg(UC_X86_REG_EBP, GARBAGE_EBP | 0x091C);
    set_reg(UC_X86_REG_ESP, GARBAGE_ESP | STACK_TOP);
    set_reg(UC_X86_REG_EFLAGS, 0x0202);    // IF set, DF clear
}

bool machine_run(int arg_count, const char *const *args, machine_result *out)
{
    memcpy(wanted, program_image, SEGMENT_SIZE);
    if (!build_tail(wanted, arg_count, args))
        return false;
    result = out;
    memset(result, 0, sizeof *result);
    state = RUNNING;
    pushf_pending = false;
    read_count = 0;
    for (auto &file : files)
        if (file.used)
            release(&file);
    if (!write_segment() ||
        uc_mem_write(uc, linear(ENV_SEGMENT, 0), env_block, env_size) != UC_ERR_OK) {
        snprintf(result->message, sizeof result->message, "unicorn: cannot write memory");
        result->state = RUN_FAULTED;
        return true;
    }
    set_start_registers();
    uc_err err = uc_emu_start(uc, linear(psp_segment, LOAD_OFFSET), UNREACHABLE, 0, 0);
    if (state == RUNNING) {
        snprintf(result->message, sizeof result->message,
                 "%04x:%04x: emulation stopped without an exit (%s)",
                 reg(UC_X86_REG_CS) & 0xFFFF, reg(UC_X86_REG_EIP) & 0xFFFF,
                 err == UC_ERR_OK ? "hlt or an unexpected stop" : uc_strerror(err));
        state = RUN_STOPPED;
    }
    result->state = (run_state)state;
    return true;
}

void machine_close(void)
{
    for (auto &file : files)
        if (file.used)
            release(&file);
    if (uc)
        uc_close(uc);
    uc = nullptr;
}
