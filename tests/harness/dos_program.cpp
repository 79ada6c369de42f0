// Reading a program file and the symbols of the program it is made from,
// and opening the machine for it (see dos_program.h).

#include "dos_program.h"

#include <stdlib.h>
#include <string.h>

const uint8_t RETURN_32[] = { 0x66, 0xC3 };   // retl: the program calls with calll

static const char *skip_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

static const char *field_end(const char *p)
{
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
        p++;
    return p;
}

// One line of nm output: "ADDRESS TYPE NAME", or with -S "ADDRESS SIZE
// TYPE NAME". The type is one letter and a size is never shorter than two
// digits, which tells the two apart. An undefined symbol has no address.
static bool parse_symbol(const char *line, char *type, text_symbol *symbol)
{
    char *end;
    unsigned long long address = strtoull(line, &end, 16);
    if (end == line || (*end != ' ' && *end != '\t'))
        return false;
    const char *field = skip_blanks(end);
    const char *after = field_end(field);
    unsigned long long size = 0;
    if (after - field != 1) {
        size = strtoull(field, &end, 16);
        if (end != after)
            return false;
        field = skip_blanks(after);
        after = field_end(field);
        if (after - field != 1)
            return false;
    }
    const char *name = skip_blanks(after);
    size_t length = strcspn(name, "\r\n");
    if (length == 0)
        return false;
    *type = *field;
    symbol->address = (uint32_t)address;
    symbol->size = (uint32_t)size;
    symbol->name.assign(name, length);
    return true;
}

std::vector<text_symbol> read_text_symbols(FILE *nm_output)
{
    std::vector<text_symbol> symbols;
    char line[512];
    while (fgets(line, sizeof line, nm_output)) {
        text_symbol symbol;
        char type;
        if (parse_symbol(line, &type, &symbol) && strchr("TtWw", type))
            symbols.push_back(symbol);
    }
    return symbols;
}

bool read_program(const std::string &path, std::string *image, std::string *error)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": cannot open";
        return false;
    }
    image->assign(DOS_PROGRAM_MAX_SIZE + 1, '\0');
    size_t size = fread(&(*image)[0], 1, image->size(), file);
    bool failed = ferror(file);
    fclose(file);
    image->resize(size);
    if (failed) {
        *error = path + ": cannot read";
        return false;
    }
    if (size > DOS_PROGRAM_MAX_SIZE) {
        *error = path + ": larger than " + std::to_string(DOS_PROGRAM_MAX_SIZE) +
                 " bytes, too big for DOS";
        return false;
    }
    return true;
}

// busy_delay's offset and end in the program's segment, from `nm -S -C`
// on the linked program.
static bool find_busy_delay(dos_program *program, std::string *error)
{
    std::string command = "'" + program->nm + "' -S -C '" + program->elf + "'";
    FILE *output = popen(command.c_str(), "r");
    if (!output) {
        *error = "cannot run " + command;
        return false;
    }
    std::vector<text_symbol> symbols = read_text_symbols(output);
    if (pclose(output) != 0) {
        *error = command + " failed";
        return false;
    }
    for (const text_symbol &s : symbols) {
        if (s.name.compare(0, 11, "busy_delay(") == 0 && s.size > 0) {
            program->delay_start = s.address;
            program->delay_end = s.address + s.size;
            return true;
        }
    }
    *error = "no busy_delay with a size in the symbols of " + program->elf;
    return false;
}

bool open_program(dos_program *program, const char *name, const machine_io &io,
                  const machine_options &options, std::string *error)
{
    if (!program->elf.empty() && !find_busy_delay(program, error))
        return false;
    if (!read_program(program->path, &program->image, error))
        return false;
    if (program->image.empty()) {
        *error = program->path + ": empty";
        return false;
    }
    if (program->skip_busy_delay) {
        uint32_t at = program->delay_start;
        if (program->elf.empty() || at < MACHINE_LOAD_OFFSET ||
            at + sizeof RETURN_32 > MACHINE_LOAD_OFFSET + program->image.size()) {
            *error = "no busy_delay of " + program->elf + " inside " + program->path;
            return false;
        }
        memcpy(&program->image[at - MACHINE_LOAD_OFFSET], RETURN_32, sizeof RETURN_32);
    }
    char message[256];
    if (!machine_open((const uint8_t *)program->image.data(), program->image.size(), io, options,
                      name, message, sizeof message)) {
        *error = program->path + ": " + message;
        return false;
    }
    return true;
}

bool open_counting_blocks(dos_program *program, const char *name, const machine_io &io,
                          unsigned long long budget, std::string *error)
{
    machine_options options;
    options.exact = false;
    options.budget = budget;
    return open_program(program, name, io, options, error);
}
