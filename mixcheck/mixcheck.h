#ifndef MIXCHECK_MIXCHECK_H
#define MIXCHECK_MIXCHECK_H

// The types that mixcheck's parts share: what one route run recorded, the
// file's bytes for placing offsets, and the options that shape the output.

#include <stdint.h>

#include "mixcheck/codes.h"
#include "mixfile/mixfile.h"
#include "sim/card.h"

const int EXIT_CLEAN = 0;
const int EXIT_WARNINGS = 1;
const int EXIT_STOPPED = 2;
const int EXIT_USAGE = 64;
const int EXIT_NO_INPUT = 66;
const int EXIT_INTERNAL = 70;
const int EXIT_CANT_WRITE = 73;

const int MAX_RECORDS = 24;     // a route reads at most 15 times
const int MAX_EVENTS = 64;      // a stereo DSP entry makes about 20
const int MAX_COMPARES = 4;
const int MAX_PRINTS = 2;
const int PRINT_SIZE = 96;
const int MAX_UNREAD = 16;      // entries after the route's last read, listed

enum route_kind { ROUTE_REGISTER, ROUTE_DSP };
enum record_kind { REC_PROBE, REC_HEADER, REC_ENTRY };
enum origin_kind { ORIGIN_START, ORIGIN_NUMBER, ORIGIN_ROUTE };

struct word_info {
    bool stored;                // false: the end of the file came first
    long offset;                // the token's first byte, or the file's end
    int length;                 // bytes in the token, kept or not
    char text[TOKEN_SIZE];
};

struct number_info {
    bool attempted;
    bool converted;
    bool at_end;                // no byte was left to read
    long offset;
    int16_t value;
};

struct read_info {
    word_info words[2];
    int word_count;
    number_info number;
};

struct port_event {
    char kind;                  // 'o' out, 'i' in, 'd' delay
    uint16_t port;
    int value;
};

struct compare_info {
    char found[TOKEN_SIZE];
    char expected[TOKEN_SIZE];
    bool matched;
};

// One read of the route (or the probe before any read) and all the route
// did until its next read.
struct record {
    record_kind kind;
    read_info read;
    char store_after[2][TOKEN_SIZE];    // name store (or header words) after the read
    int16_t value_after;
    origin_kind origin;                 // what last set the value store before the read
    int origin_record;
    bool in_master;                     // read after the end-of-file guard
    compare_info compares[MAX_COMPARES];
    int compare_count;
    port_event events[MAX_EVENTS];
    int event_count;
    char prints[MAX_PRINTS][PRINT_SIZE];
    int print_count;
    bool syntax_error;
};

// Everything one route run recorded, and the state of the run itself.
struct route_run {
    route_kind route;
    record records[MAX_RECORDS];
    int record_count;
    bool have_value;
    int16_t last_value;
    origin_kind origin;
    int origin_record;
    bool guard_tested;
    bool guard_fired;
    bool stopped;
    int bytes;
    // What the reader finds after the route's last read, which the route
    // never reads: the first MAX_UNREAD entries, and how many there are.
    read_info unread[MAX_UNREAD];
    int unread_count;
};

// A mix file's bytes, to turn offsets into lines and columns.
struct source {
    const char *path;
    unsigned char *bytes;
    long size;
    long cached_offset;         // last position asked for, to go on from
    int cached_line;
    int cached_column;
};

struct options {
    bool quiet;                 // only the warning and error lines
    bool verbose;               // every entry read, with its port bytes
    bool levels;                // the card's final state after each route
    bool ignored[CODE_COUNT];   // --ignore
};

// What the lines about one route said, for its summary.
struct route_counts {
    int echoes;
    int warnings;
    int errors;
};

// capture.cpp: runs one route of the shipped program on the simulated card
// with the file as mix_stream, recording every read, comparison, port access
// and printed line, then the entries left unread, and closes the file.
// False when the file cannot be opened.
bool run_route(route_run *run, const char *path, route_kind route);

// source.cpp
bool load_source(source *s, const char *path);
void free_source(source *s);
void place(source *s, long offset, int *line, int *column);

// explain.cpp
const char *route_title(route_kind route);
void explain_run(const options *opt, source *s, const route_run *run, route_counts *counts);

// fix.cpp: --fix over the files; the exit status.
int fix_files(const options *opt, char **files, int count);

// levels.cpp: the card's final state after the run, as a table.
void print_levels(const char *path, const route_run *run);

#endif
