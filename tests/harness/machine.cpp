#include "machine.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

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
const uint16_t DOS_PATH_NOT_FOUND = 3;
const uint16_t DOS_NO_MORE_FILES = 18;
const uint16_t DOS_FILE_EXISTS = 80;
const uint16_t DOS_FAIL_ON_INT24 = 83;          // a call failed by a Fail from INT 24h
const uint16_t DOS_STDIN = 0;
const uint16_t DOS_STDOUT = 1;
const uint16_t DOS_STDERR = 2;

// An .EXE: its header's fields, and the most memory it may take from the
// PSP on (the load module and the memory past it).
const uint32_t MAX_IMAGE_SIZE = 0x40000;
const int MZ_HEADER_FIELDS = 14;
const uint16_t FIRST_VECTOR_SEGMENT = 0xF000;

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

// A DOS handle from 3Dh, 3Ch or 5Bh: a host descriptor, or a file served
// from memory.
struct open_file {
    bool used;
    bool writable;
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

static uint8_t program_image[MAX_IMAGE_SIZE];   // memory from the PSP on, as DOS loads it
static size_t program_size;
// What the run starts with: the memory from the PSP on (one segment for a
// .COM), where CS:IP and SS:SP point, as segments from the PSP.
static uint32_t image_size = SEGMENT_SIZE;
static bool is_exe;
static uint32_t start_cs, start_ip = LOAD_OFFSET, start_ss, start_sp = STACK_TOP;
// The interrupt vectors a program may set (21h 25h), and what they were.
static uint32_t vectors[256];
// Standard input's bytes (handle 0); empty unless set.
static const uint8_t *stdin_bytes;
static size_t stdin_size, stdin_position;
// The disk transfer area (21h 1Ah) and the files 4Eh found, for 4Fh.
static uint32_t dta_offset = 0x80;
static std::vector<std::string> found_names;
static size_t found_next;
// Where an .EXE's relocated words lie, from the PSP: each holds its
// segment from the PSP until machine_run adds the PSP's segment.
static std::vector<uint32_t> relocations;
static uint8_t env_block[ENV_SIZE];
static int env_size;
static uint8_t wanted[MAX_IMAGE_SIZE];
static uint8_t current[MAX_IMAGE_SIZE];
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

// The folder part of a host path, "." when it has none.
static std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The error DOS gives for a name that names nothing: 3 when its folder is
// not there (or is a file), 2 when only the file is missing.
static uint16_t missing_code(const std::string &path)
{
    struct stat st;
    if (stat(folder_of(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return DOS_PATH_NOT_FOUND;
    return DOS_FILE_NOT_FOUND;
}

// A host errno as the DOS error of a call on path.
static uint16_t dos_code_of(int error, const std::string &path)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return missing_code(path);
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_FILES;
    case EEXIST: return DOS_FILE_EXISTS;
    }
    return DOS_ACCESS_DENIED;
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
        return dos_code_of(errno, name);
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    file->host_fd = fd;
    return 0;
}

// The ASCIZ name at DS:offset into name; false (the run stopped) when it
// has no NUL within MAX_DOS_PATH bytes.
static bool read_name(uint32_t offset, char name[MAX_DOS_PATH + 1], const char *what)
{
    uint32_t room = SEGMENT_SIZE - offset < MAX_DOS_PATH ? SEGMENT_SIZE - offset
                                                          : MAX_DOS_PATH;
    uc_mem_read(uc, linear(reg(UC_X86_REG_DS), offset), name, room);
    name[room] = '\0';
    if (strlen(name) == room) {
        fault("int 21h %s: name at DS:%04x has no NUL within %u bytes", what, offset, room);
        return false;
    }
    return true;
}

// A DOS name as a path on the host, for an .EXE: '\' is '/', and a drive
// and a leading '\' name the folder the harness runs in. A .COM's names
// go to the host as they are.
static std::string host_name(const char *name)
{
    if (!is_exe)
        return name;
    if (name[0] && name[1] == ':')
        name += 2;
    std::string path;
    for (const char *c = name; *c; c++)
        path += *c == '\\' ? '/' : *c;
    while (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    return path.empty() ? "." : path;
}

// The lowest free slot, or MAX_FILES when the program has all the handles
// it may have (opt.handles) open.
static int free_slot(void)
{
    int used = 0;
    for (const open_file &file : files)
        used += file.used;
    if (used >= opt.handles)
        return MAX_FILES;
    int slot = 0;
    while (slot < MAX_FILES && files[slot].used)
        slot++;
    return slot;
}

static void dos_open(void)
{
    uint32_t dx = reg(UC_X86_REG_DX) & 0xFFFF;
    uint32_t mode = reg(UC_X86_REG_AX) & 0xFF;
    if (mode != 0) {
        fault("int 21h 3dh: access mode %02xh not served (only 0, read)", mode);
        return;
    }
    char name[MAX_DOS_PATH + 1];
    if (!read_name(dx, name, "3dh"))
        return;
    int slot = free_slot();
    if (slot == MAX_FILES) {
        dos_fail(DOS_TOO_MANY_FILES);
        return;
    }
    uint16_t error = open_named(host_name(name).c_str(), &files[slot]);
    if (error) {
        dos_fail(error);
        return;
    }
    files[slot].used = true;
    files[slot].writable = false;
    dos_ok(FIRST_FILE_HANDLE + slot);
}

// 3Ch creates or truncates; 5Bh creates only a file that does not exist.
static void dos_create(bool only_new)
{
    char name[MAX_DOS_PATH + 1];
    if (!read_name(reg(UC_X86_REG_DX) & 0xFFFF, name, only_new ? "5bh" : "3ch"))
        return;
    if (memory_file_count > 0) {
        dos_fail(DOS_ACCESS_DENIED);
        return;
    }
    int slot = free_slot();
    if (slot == MAX_FILES) {
        dos_fail(DOS_TOO_MANY_FILES);
        return;
    }
    int flags = O_WRONLY | O_CREAT | (only_new ? O_EXCL : O_TRUNC);
    std::string path = host_name(name);
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        // A new file in a missing folder: DOS has no file to find, only a path.
        dos_fail(errno == ENOENT || errno == ENOTDIR ? DOS_PATH_NOT_FOUND
                                                     : dos_code_of(errno, path));
        return;
    }
    open_file *file = &files[slot];
    file->used = true;
    file->writable = true;
    file->host_fd = fd;
    file->memory = nullptr;
    file->position = 0;
    dos_ok(FIRST_FILE_HANDLE + slot);
}

static bool host_exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

static void dos_delete(void)
{
    char name[MAX_DOS_PATH + 1];
    if (!read_name(reg(UC_X86_REG_DX) & 0xFFFF, name, "41h"))
        return;
    std::string path = host_name(name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        dos_fail(missing_code(path));
        return;
    }
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR) || unlink(path.c_str()) != 0) {
        dos_fail(DOS_ACCESS_DENIED);
        return;
    }
    dos_ok(0);
}

// DS:DX to ES:DI; DOS refuses a new name that exists.
static void dos_rename(void)
{
    char from[MAX_DOS_PATH + 1], to[MAX_DOS_PATH + 1];
    if (!read_name(reg(UC_X86_REG_DX) & 0xFFFF, from, "56h"))
        return;
    if ((reg(UC_X86_REG_ES) & 0xFFFF) != (reg(UC_X86_REG_DS) & 0xFFFF)) {
        fault("int 21h 56h: ES is not DS; only a new name in DS is served");
        return;
    }
    if (!read_name(reg(UC_X86_REG_EDI) & 0xFFFF, to, "56h"))
        return;
    std::string a = host_name(from), b = host_name(to);
    if (!host_exists(a)) {
        dos_fail(missing_code(a));
        return;
    }
    if (host_exists(b)) {
        dos_fail(DOS_ACCESS_DENIED);
        return;
    }
    if (rename(a.c_str(), b.c_str()) != 0) {
        dos_fail(errno == ENOENT || errno == ENOTDIR ? DOS_PATH_NOT_FOUND
                                                     : dos_code_of(errno, b));
        return;
    }
    dos_ok(0);
}

// AL=0 only: the attributes, read-only when the owner may not write.
static void dos_attributes(void)
{
    if ((reg(UC_X86_REG_AX) & 0xFF) != 0) {
        fault("int 21h 43h: only AL=0, get the attributes, is served");
        return;
    }
    char name[MAX_DOS_PATH + 1];
    if (!read_name(reg(UC_X86_REG_DX) & 0xFFFF, name, "43h"))
        return;
    struct stat st;
    std::string path = host_name(name);
    if (stat(path.c_str(), &st) != 0) {
        dos_fail(missing_code(path));
        return;
    }
    uint16_t attributes = (S_ISDIR(st.st_mode) ? 0x10 : 0x20) | (st.st_mode & S_IWUSR ? 0 : 1);
    set_reg(UC_X86_REG_CX, attributes);
    dos_ok(0);
}

// One part of a DOS name against one part of a pattern: '?' takes any one
// character or none at the end, '*' the rest. No letter case.
static bool part_matches(const std::string &pattern, const std::string &name)
{
    size_t i = 0;
    for (; i < pattern.size(); i++) {
        char p = pattern[i];
        if (p == '*')
            return true;
        if (i >= name.size()) {
            if (p != '?')
                return false;
            continue;
        }
        if (p != '?' && toupper((unsigned char)p) != toupper((unsigned char)name[i]))
            return false;
    }
    return i >= name.size();
}

static void split_name(const std::string &name, std::string *base, std::string *ext)
{
    size_t dot = name.find('.');
    *base = name.substr(0, dot);
    *ext = dot == std::string::npos ? "" : name.substr(dot + 1);
}

static bool dos_name_matches(const std::string &pattern, const std::string &name)
{
    std::string pb, pe, nb, ne;
    split_name(pattern, &pb, &pe);
    split_name(name, &nb, &ne);
    return part_matches(pb, nb) && part_matches(pe, ne);
}

// The next name found into the DTA: offset 21 the attribute, 26 the size,
// 30 the name and its NUL.
static void put_found(void)
{
    if (found_next >= found_names.size()) {
        dos_fail(DOS_NO_MORE_FILES);
        return;
    }
    uint8_t dta[43] = {};
    const std::string &name = found_names[found_next++];
    dta[21] = 0x20;
    memcpy(dta + 30, name.c_str(), name.size() + 1);
    uc_mem_write(uc, linear(reg(UC_X86_REG_DS), dta_offset), dta, sizeof dta);
    dos_ok(0);
}

// 4Eh with CX = 0: plain files only, in name order, each 8.3 (others are
// left out, as no DOS has them).
static void dos_find_first(void)
{
    if ((reg(UC_X86_REG_CX) & 0xFFFF) != 0) {
        fault("int 21h 4eh: only CX=0 (plain files) is served");
        return;
    }
    char name[MAX_DOS_PATH + 1];
    if (!read_name(reg(UC_X86_REG_DX) & 0xFFFF, name, "4eh"))
        return;
    std::string path = host_name(name);
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    found_names.clear();
    found_next = 0;
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        dos_fail(DOS_PATH_NOT_FOUND);
        return;
    }
    while (struct dirent *e = readdir(dir)) {
        std::string entry = e->d_name, base, ext;
        split_name(entry, &base, &ext);
        struct stat st;
        if (base.empty() || base.size() > 8 || ext.size() > 3 ||
            ext.find('.') != std::string::npos ||
            stat((folder + "/" + entry).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (dos_name_matches(pattern, entry))
            found_names.push_back(entry);
    }
    closedir(dir);
    std::sort(found_names.begin(), found_names.end());
    if (found_names.empty()) {
        dos_fail(DOS_FILE_NOT_FOUND);
        return;
    }
    put_found();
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
    if (handle == DOS_STDIN && is_exe) {
        if (!buffer_fits(dx, count, "int 21h 3fh"))
            return;
        size_t left = stdin_size - stdin_position;
        size_t n = count < left ? count : left;
        uc_mem_write(uc, linear(reg(UC_X86_REG_DS), dx), stdin_bytes + stdin_position, n);
        stdin_position += n;
        dos_ok(n);
        return;
    }
    if (handle < FIRST_FILE_HANDLE) {
        fault("int 21h 3fh: read from standard handle %u not served", handle);
        return;
    }
    open_file *file = file_of(handle);
    if (!file) {
        dos_fail(DOS_BAD_HANDLE);
        return;
    }
    if (file->writable) {
        dos_fail(DOS_ACCESS_DENIED);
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
    open_file *file = file_of(handle);
    bool to_stderr = handle == DOS_STDERR && is_exe;
    if (handle != DOS_STDOUT && !to_stderr && !(file && file->writable)) {
        if (file)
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
    if (file) {
        if (write(file->host_fd, io_buffer, count) != (ssize_t)count) {
            dos_fail(DOS_ACCESS_DENIED);
            return;
        }
    } else if (to_stderr) {
        if (io.write_stderr)
            io.write_stderr(io_buffer, count);
    } else {
        put_stdout(io_buffer, count);
    }
    dos_ok(count);
}

// 35h: ES:BX, the vector of AL; 25h: DS:DX becomes it.
static void dos_get_vector(void)
{
    uint32_t v = vectors[reg(UC_X86_REG_AX) & 0xFF];
    set_reg(UC_X86_REG_ES, v >> 16);
    set_reg(UC_X86_REG_BX, v & 0xFFFF);
}

static void dos_set_vector(void)
{
    vectors[reg(UC_X86_REG_AX) & 0xFF] =
        (reg(UC_X86_REG_DS) & 0xFFFF) << 16 | (reg(UC_X86_REG_DX) & 0xFFFF);
}

// A program that hooks Ctrl-Break or the critical-error handler puts them
// back before it ends.
static bool vectors_restored(void)
{
    for (int v = 0x23; v <= 0x24; v++)
        if (vectors[v] != (FIRST_VECTOR_SEGMENT << 16 | (uint32_t)v * 4)) {
            fault("int %02xh's vector was not put back before the exit", v);
            return false;
        }
    return true;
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
// written (access denied), a handle DOS no longer knows for a close, a
// create, delete or rename refused, a file gone before 43h or 4Eh, no
// next file for 4Fh. 0 for the calls that cannot fail: 09h, 1Ah, 25h and
// 35h have no error return, 4Ch does not return.
static uint16_t injected_error(uint32_t function)
{
    switch (function) {
    case 0x3D: return DOS_TOO_MANY_FILES;
    case 0x3E: return DOS_BAD_HANDLE;
    case 0x3F: return DOS_ACCESS_DENIED;
    case 0x40: return DOS_ACCESS_DENIED;
    case 0x3C: return DOS_ACCESS_DENIED;
    case 0x5B: return DOS_ACCESS_DENIED;
    case 0x41: return DOS_ACCESS_DENIED;
    case 0x56: return DOS_ACCESS_DENIED;
    case 0x43: return DOS_FILE_NOT_FOUND;
    case 0x4E: return DOS_FILE_NOT_FOUND;
    case 0x4F: return DOS_NO_MORE_FILES;
    }
    return 0;
}

// Counts the call; when fail_calls or fail_read names it, the call does
// nothing and reports its error with CF set.
static bool fail_this_call(uint32_t function)
{
    unsigned long n = ++result->call_count;
    if (n <= sizeof result->calls)
        result->calls[n - 1] = function;
    uint16_t code = injected_error(function);
    bool fail = false;
    for (unsigned long named : opt.fail_calls)
        fail = fail || n == named;
    if (function == 0x3F)
        fail = fail || ++read_count == opt.fail_read;
    if (!fail || code == 0)
        return false;
    dos_fail(code);
    return true;
}

// Whether a call touches the disk, as a critical error meets it: the
// directory for a name, the data area for a file's bytes.
enum disk_access { DISK_NONE, DISK_READ, DISK_WRITE };

static disk_access access_of(uint32_t function)
{
    open_file *file = file_of(reg(UC_X86_REG_BX));
    switch (function) {
    case 0x3D: case 0x43: case 0x4E: case 0x4F:
        return DISK_READ;
    case 0x3C: case 0x5B: case 0x41: case 0x56:
        return DISK_WRITE;
    case 0x3F:
        return file && !file->writable ? DISK_READ : DISK_NONE;
    case 0x40: case 0x3E:
        // A close writes the file's directory entry; one only read, nothing.
        return file && file->writable ? DISK_WRITE : DISK_NONE;
    }
    return DISK_NONE;
}

static bool is_data_call(uint32_t function)
{
    return function == 0x3F || function == 0x40;
}

// The registers of the INT 21h call a critical error stopped, put back
// when the handler has answered: DOS keeps its own copy.
const int SAVED_REGISTERS[] = {
    UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
    UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_DS, UC_X86_REG_ES,
    UC_X86_REG_SS, UC_X86_REG_CS, UC_X86_REG_EIP, UC_X86_REG_EFLAGS,
};
const int SAVED_COUNT = sizeof SAVED_REGISTERS / sizeof SAVED_REGISTERS[0];

// The registers a handler must keep (SS and SP are checked on their own).
const int KEPT_REGISTERS[] = { UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_BX, UC_X86_REG_CX,
                               UC_X86_REG_DX };
const int KEPT_COUNT = sizeof KEPT_REGISTERS / sizeof KEPT_REGISTERS[0];

// Where the program's handler returns to: an INT F1h in the BIOS segment
// that only the harness serves. A made-up device header beside it for
// BP:SI.
const uint16_t CRITICAL_RETURN = 0x0400;
const uint16_t DEVICE_HEADER = 0x0410;
const uint8_t CRITICAL_RETURN_INT = 0xF1;
const uint8_t DRIVE_C = 2;
const uint8_t CRITICAL_ALLOWED = 0x38;          // Fail, Retry and Ignore allowed
const uint8_t AREA_DIRECTORY = 0x04;
const uint8_t AREA_DATA = 0x06;

struct critical_state {
    bool in_handler;
    uint32_t function;
    int times_left;
    bool write;
    uint32_t saved[SAVED_COUNT];
    uint32_t kept[KEPT_COUNT];
    uint32_t handler_ss, handler_sp;    // as they must be after the handler's IRET
};
static critical_state critical;

static void serve_call(uint32_t function);

static void save_registers(uint32_t *to, const int *ids, int count)
{
    for (int i = 0; i < count; i++)
        to[i] = reg(ids[i]);
}

static void load_registers(const uint32_t *from, const int *ids, int count)
{
    for (int i = 0; i < count; i++)
        set_reg(ids[i], from[i]);
}

static void push_word(uint32_t word)
{
    uint32_t esp = reg(UC_X86_REG_ESP);
    uint16_t sp = (uint16_t)(esp - 2);
    uint16_t value = (uint16_t)word;
    uc_mem_write(uc, linear(reg(UC_X86_REG_SS), sp), &value, 2);
    set_reg(UC_X86_REG_ESP, (esp & 0xFFFF0000) | sp);
}

static const char *ANSWER_NAMES[] = { "Ignore", "Retry", "Abort", "Fail" };

// The call as Ignore leaves it: it returns as if it had succeeded, with
// nothing done. A read gives the count without the bytes, a write writes
// nothing, a close leaves the file's directory entry as it was when made
// (empty), an open or a create hands back a handle that names no file.
static void ignore_call(uint32_t function)
{
    open_file *file = file_of(reg(UC_X86_REG_BX));
    uint32_t count = reg(UC_X86_REG_CX) & 0xFFFF;
    switch (function) {
    case 0x3F: {
        size_t left = 0;
        if (file && file->memory) {
            left = file->memory->size - file->position;
        } else if (file) {
            struct stat st;
            off_t at = lseek(file->host_fd, 0, SEEK_CUR);
            if (fstat(file->host_fd, &st) == 0 && at >= 0 && st.st_size > at)
                left = (size_t)(st.st_size - at);
        }
        size_t n = count < left ? count : left;
        if (file && file->memory)
            file->position += n;
        else if (file)
            lseek(file->host_fd, (off_t)n, SEEK_CUR);
        dos_ok((uint16_t)n);
        return;
    }
    case 0x40:
        dos_ok((uint16_t)count);
        return;
    case 0x3E:
        if (file && file->writable && ftruncate(file->host_fd, 0) != 0)
            fault("int 21h 3eh: cannot empty the file a close ignored");
        if (file)
            release(file);
        set_carry(false);
        return;
    case 0x3D: case 0x3C: case 0x5B: {
        int slot = free_slot();
        dos_ok((uint16_t)(FIRST_FILE_HANDLE + (slot < MAX_FILES ? slot : MAX_FILES - 1)));
        return;
    }
    case 0x43:
        set_reg(UC_X86_REG_CX, 0x20);
        break;
    }
    set_carry(false);
}

static void ask_handler(void);

// Acts on the handler's answer, with the call's registers put back, as
// DOS 3.3 and later do.
static void act_on(critical_answer answer, bool by_program)
{
    int n = result->critical_count++;
    result->answers[n] = answer;
    result->by_program[n] = by_program;
    load_registers(critical.saved, SAVED_REGISTERS, SAVED_COUNT);
    switch (answer) {
    case ANSWER_IGNORE:
        ignore_call(critical.function);
        break;
    case ANSWER_RETRY:
        if (--critical.times_left > 0)
            ask_handler();
        else
            serve_call(critical.function);
        break;
    case ANSWER_ABORT:
        for (auto &file : files)
            if (file.used)
                release(&file);
        stop(RUN_ABORTED);
        break;
    case ANSWER_FAIL:
        dos_fail(DOS_FAIL_ON_INT24);
        break;
    }
}

// DOS's own handler: COMMAND.COM's question on the screen, and the key
// the user types.
static void dos_prompt(void)
{
    char text[128];
    int n = snprintf(text, sizeof text, "\r\n%s %s drive C\r\nAbort, Retry, Ignore, Fail?%c\r\n",
                     opt.critical == CRITICAL_WRITE_PROTECTED ? "Write protect error" : "Not ready",
                     critical.write ? "writing" : "reading", ANSWER_NAMES[opt.prompt_answer][0]);
    put_stdout((const uint8_t *)text, (size_t)n);
    act_on(opt.prompt_answer, false);
}

// Calls the handler INT 24h's vector names: DOS's question when the
// program set none, else the program's handler, on the program's stack
// with the frames DOS leaves there, entered as INT enters it.
static void ask_handler(void)
{
    if (result->critical_count == MACHINE_MAX_CRITICALS) {
        fault("int 24h: the handler was asked %d times for one call", MACHINE_MAX_CRITICALS);
        return;
    }
    uint32_t vector = vectors[0x24];
    if (vector == ((uint32_t)FIRST_VECTOR_SEGMENT << 16 | 0x24 * 4)) {
        dos_prompt();
        return;
    }
    const uint32_t *saved = critical.saved;
    push_word(saved[13]);                           // the INT 21h's FLAGS, CS, IP
    push_word(saved[11]);
    push_word(saved[12]);
    push_word(saved[9]);                            // ES, DS, BP, DI, SI, DX, CX, BX, AX
    push_word(saved[8]);
    for (int i = 6; i >= 0; i--)
        push_word(saved[i]);
    critical.handler_ss = reg(UC_X86_REG_SS);
    critical.handler_sp = reg(UC_X86_REG_ESP) & 0xFFFF;
    push_word(saved[13]);                           // INT 24h's own frame
    push_word(FIRST_VECTOR_SEGMENT);
    push_word(CRITICAL_RETURN);
    uint8_t ah = CRITICAL_ALLOWED | (critical.write ? 1 : 0) |
                 (is_data_call(critical.function) ? AREA_DATA : AREA_DIRECTORY);
    set_reg(UC_X86_REG_AX, (uint32_t)ah << 8 | DRIVE_C);
    set_reg(UC_X86_REG_EDI, (saved[5] & 0xFFFFFF00) | opt.critical);
    set_reg(UC_X86_REG_EBP, (saved[6] & 0xFFFF0000) | FIRST_VECTOR_SEGMENT);
    set_reg(UC_X86_REG_ESI, (saved[4] & 0xFFFF0000) | DEVICE_HEADER);
    set_reg(UC_X86_REG_EFLAGS, saved[13] & ~0x0300u);  // IF and TF clear
    save_registers(critical.kept, KEPT_REGISTERS, KEPT_COUNT);
    critical.in_handler = true;
    set_reg(UC_X86_REG_CS, vector >> 16);
    set_reg(UC_X86_REG_EIP, vector & 0xFFFF);
}

// The program's handler has returned through its IRET: it must have kept
// SS, SP, DS, ES, BX, CX and DX, and answered 0 to 3.
static void handler_returned(void)
{
    critical.in_handler = false;
    uint32_t answer = reg(UC_X86_REG_EAX) & 0xFF;
    uint32_t now[KEPT_COUNT];
    save_registers(now, KEPT_REGISTERS, KEPT_COUNT);
    if ((reg(UC_X86_REG_SS) & 0xFFFF) != (critical.handler_ss & 0xFFFF) ||
        (reg(UC_X86_REG_ESP) & 0xFFFF) != critical.handler_sp ||
        memcmp(now, critical.kept, sizeof now) != 0) {
        fault("int 24h: the handler did not keep SS, SP, DS, ES, BX, CX and DX");
        return;
    }
    if (answer > ANSWER_FAIL) {
        fault("int 24h: the handler answered AL=%02xh", answer);
        return;
    }
    act_on((critical_answer)answer, true);
}

// Raises the critical error on the call opt.critical_call names, when the
// call touches the disk as that error needs.
static bool critical_this_call(uint32_t function)
{
    if (opt.critical_call == 0 || result->call_count != opt.critical_call)
        return false;
    disk_access access = access_of(function);
    if (access == DISK_NONE || (opt.critical == CRITICAL_WRITE_PROTECTED && access != DISK_WRITE))
        return false;
    critical.function = function;
    critical.times_left = opt.critical_times;
    critical.write = access == DISK_WRITE;
    save_registers(critical.saved, SAVED_REGISTERS, SAVED_COUNT);
    ask_handler();
    return true;
}

static void on_int21(void)
{
    uint32_t ah = (reg(UC_X86_REG_AX) >> 8) & 0xFF;
    if (critical.in_handler && !(ah >= 0x01 && ah <= 0x0C) && ah != 0x30 && ah != 0x59) {
        fault("int 21h function %02xh called from the critical-error handler", ah);
        return;
    }
    if (fail_this_call(ah) || critical_this_call(ah))
        return;
    serve_call(ah);
}

static void serve_call(uint32_t ah)
{
    switch (ah) {
    case 0x09: dos_print(); break;
    case 0x3D: dos_open(); break;
    case 0x3E: dos_close(); break;
    case 0x3F: dos_read(); break;
    case 0x40: dos_write(); break;
    case 0x4C:
        if (is_exe && !vectors_restored())
            break;
        result->exit_status = reg(UC_X86_REG_AX) & 0xFF;
        stop(RUN_EXITED);
        break;
    case 0x25: dos_set_vector(); break;
    case 0x35: dos_get_vector(); break;
    default:
        if (!is_exe) {
            fault("int 21h function %02xh not served", ah);
            break;
        }
        switch (ah) {
        case 0x1A: dta_offset = reg(UC_X86_REG_DX) & 0xFFFF; break;
        case 0x3C: dos_create(false); break;
        case 0x5B: dos_create(true); break;
        case 0x41: dos_delete(); break;
        case 0x43: dos_attributes(); break;
        case 0x4E: dos_find_first(); break;
        case 0x4F: put_found(); break;
        case 0x56: dos_rename(); break;
        default: fault("int 21h function %02xh not served", ah); break;
        }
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
    else if (software && number == CRITICAL_RETURN_INT && critical.in_handler &&
             (reg(UC_X86_REG_CS) & 0xFFFF) == FIRST_VECTOR_SEGMENT)
        handler_returned();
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

// The PSP as DOS leaves it, less the command tail.
static void build_psp(uint8_t *segment)
{
    memset(segment, 0, LOAD_OFFSET);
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
}

// The program's segment as DOS leaves it, less the command tail.
static void build_image(const uint8_t *program, size_t size)
{
    uint8_t *segment = program_image;
    memset(segment, FILL_BYTE, SEGMENT_SIZE);
    memcpy(segment + LOAD_OFFSET, program, size);
    build_psp(segment);
    segment[STACK_TOP] = 0;                // the 0 word a RET returns through
    segment[STACK_TOP + 1] = 0;
    image_size = SEGMENT_SIZE;
    is_exe = false;
    start_cs = start_ss = 0;
    start_ip = LOAD_OFFSET;
    start_sp = STACK_TOP;
}

static uint16_t word_at(const uint8_t *bytes, size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8;
}

// An .EXE as DOS loads it: the load module a paragraph past the PSP's
// 256 bytes, each relocated word given the load segment, the memory past
// it as DOS leaves it (not cleared), CS:IP and SS:SP from the header.
static bool build_exe_image(const uint8_t *program, size_t size, char *error, size_t error_size)
{
    if (size < 2 * MZ_HEADER_FIELDS) {
        snprintf(error, error_size, "an MZ header of %zu bytes", size);
        return false;
    }
    uint16_t h[MZ_HEADER_FIELDS];
    for (int i = 0; i < MZ_HEADER_FIELDS; i++)
        h[i] = word_at(program, 2 * i);
    size_t file_size = h[2] * 512u - (h[1] ? 512u - h[1] : 0);
    size_t header_size = h[4] * 16u;
    if (file_size > size || header_size > file_size ||
        h[12] + h[3] * 4u > header_size) {
        snprintf(error, error_size, "the MZ header does not match the file's %zu bytes", size);
        return false;
    }
    size_t module = file_size - header_size;
    size_t memory = LOAD_OFFSET + module + h[5] * 16u;
    if (memory > MAX_IMAGE_SIZE) {
        snprintf(error, error_size, "needs %zu bytes of memory, more than %u", memory,
                 MAX_IMAGE_SIZE);
        return false;
    }
    image_size = (uint32_t)((memory + 15) & ~(size_t)15);
    memset(program_image, FILL_BYTE, image_size);
    build_psp(program_image);
    memcpy(program_image + LOAD_OFFSET, program + header_size, module);
    uint32_t load = LOAD_OFFSET / 16;      // from the PSP
    for (int i = 0; i < h[3]; i++) {
        uint16_t offset = word_at(program, h[12] + 4 * i);
        uint16_t segment = word_at(program, h[12] + 4 * i + 2);
        size_t at = segment * 16u + offset;
        if (at + 2 > module) {
            snprintf(error, error_size, "relocation %d lies outside the load module", i);
            return false;
        }
        // Made absolute once psp_segment is known: see machine_run.
        uint16_t word = word_at(program_image + LOAD_OFFSET, at) + load;
        program_image[LOAD_OFFSET + at] = word & 0xFF;
        program_image[LOAD_OFFSET + at + 1] = word >> 8;
    }
    relocations.clear();
    for (int i = 0; i < h[3]; i++)
        relocations.push_back(LOAD_OFFSET + word_at(program, h[12] + 4 * i + 2) * 16u +
                              word_at(program, h[12] + 4 * i));
    is_exe = true;
    start_ss = load + h[7];
    start_sp = h[8];
    start_ip = h[10];
    start_cs = load + h[11];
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
    bool exe = size >= 2 && program[0] == 'M' && program[1] == 'Z';
    if (!exe && size > MACHINE_MAX_COM_SIZE) {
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
    if (!options.exact && !exe) {
        uint32_t end = (LOAD_OFFSET + (uint32_t)size) & ~0xFu;
        psp_segment += ((PAGE_SIZE - end % PAGE_SIZE) % PAGE_SIZE) / 16;
    }
    if (exe) {
        if (!build_exe_image(program, size, error, error_size))
            return false;
    } else {
        build_image(program, size);
    }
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

void machine_set_stdin(const uint8_t *bytes, size_t size)
{
    stdin_bytes = bytes;
    stdin_size = size;
}

void machine_clear_files(void)
{
    memory_file_count = 0;
}

void machine_set_options(const machine_options &options)
{
    machine_options kept = opt;
    opt = options;
    opt.cpu = kept.cpu;
    opt.exact = kept.exact;
}

// Writes the wanted segment. After the first run only the bytes the last
// run changed are written back, so that the code pages, and Unicorn's
// translations of them, stay as they are.
static bool write_segment(void)
{
    uint32_t base = linear(psp_segment, 0);
    if (!memory_written) {
        memory_written = true;
        return uc_mem_write(uc, base, wanted, image_size) == UC_ERR_OK;
    }
    if (uc_mem_read(uc, base, current, image_size) != UC_ERR_OK)
        return false;
    uint32_t i = 0;
    while (i < image_size) {
        if (current[i] == wanted[i]) {
            i++;
            continue;
        }
        uint32_t start = i;
        while (i < image_size && current[i] != wanted[i])
            i++;
        if (uc_mem_write(uc, base + start, wanted + start, i - start) != UC_ERR_OK)
            return false;
    }
    return true;
}

static void set_start_registers(void)
{
    set_reg(UC_X86_REG_CS, psp_segment + start_cs);
    set_reg(UC_X86_REG_DS, psp_segment);
    set_reg(UC_X86_REG_ES, psp_segment);
    set_reg(UC_X86_REG_SS, psp_segment + start_ss);
    set_reg(UC_X86_REG_EAX, GARBAGE_EAX);
    set_reg(UC_X86_REG_EBX, GARBAGE_EBX);
    set_reg(UC_X86_REG_ECX, GARBAGE_ECX | 0x00FF);
    set_reg(UC_X86_REG_EDX, GARBAGE_EDX | psp_segment);
    set_reg(UC_X86_REG_ESI, GARBAGE_ESI | LOAD_OFFSET);
    set_reg(UC_X86_REG_EDI, GARBAGE_EDI | STACK_TOP);
    set_reg(UC_X86_REG_EBP, GARBAGE_EBP | 0x091C);
    set_reg(UC_X86_REG_ESP, GARBAGE_ESP | start_sp);
    set_reg(UC_X86_REG_EFLAGS, 0x0202);    // IF set, DF clear
}

bool machine_run(int arg_count, const char *const *args, machine_result *out)
{
    memcpy(wanted, program_image, image_size);
    for (uint32_t at : relocations) {
        uint16_t word = (uint16_t)(word_at(wanted, at) + psp_segment);
        wanted[at] = word & 0xFF;
        wanted[at + 1] = word >> 8;
    }
    if (!build_tail(wanted, arg_count, args))
        return false;
    result = out;
    memset(result, 0, sizeof *result);
    state = RUNNING;
    pushf_pending = false;
    read_count = 0;
    for (uint32_t v = 0; v < 256; v++)
        vectors[v] = FIRST_VECTOR_SEGMENT << 16 | v * 4;
    critical = {};
    static const uint8_t return_stub[] = { 0xCD, CRITICAL_RETURN_INT };
    uc_mem_write(uc, linear(FIRST_VECTOR_SEGMENT, CRITICAL_RETURN), return_stub,
                 sizeof return_stub);
    stdin_position = 0;
    dta_offset = 0x80;
    found_names.clear();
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
    uc_err err = uc_emu_start(uc, linear(psp_segment + start_cs, start_ip), UNREACHABLE, 0, 0);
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
