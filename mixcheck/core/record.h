#ifndef MIXCHECK_CORE_RECORD_H
#define MIXCHECK_CORE_RECORD_H

// What one run of a route over a mix file recorded: each read with its
// tokens' places, the route's stores after it, its name comparisons, port
// accesses and printed lines. Sized for what a mix file needs: a route
// reads at most 15 times, and an entry makes at most 20 port events.

#include <stdint.h>

#include "mixfile/mixfile.h"

// The largest mix file the checker takes: a real one is a few hundred bytes.
const long MAX_FILE_SIZE = 16384;

const int MAX_RECORDS = 16;     // the probe, the header and 14 entries
const int MAX_EVENTS = 24;
const int MAX_COMPARES = 3;      // the header: "stereo", "on", "off"
const int MAX_PRINTS = 2;
const int PRINT_SIZE = 48;      // "%s %d": a 9-character name and a value
const int MAX_UNREAD = 16;      // entries after the route's last read, kept

// ROUTE_SB16 is MIXLOAD /16's: the register-port route's walks, their
// levels written to the SB16's mixer at 224h/225h.
enum route_kind { ROUTE_REGISTER, ROUTE_DSP, ROUTE_SB16, ROUTE_COUNT };
enum record_kind : uint8_t { REC_PROBE, REC_HEADER, REC_ENTRY };
enum origin_kind : uint8_t { ORIGIN_START, ORIGIN_NUMBER, ORIGIN_ROUTE };

struct word_info {
    bool stored;                // false: the end of the file came first
    int32_t offset;             // the token's first byte, or the file's end
    int32_t end;                // just past its last byte
    int16_t length;             // bytes in the token, kept or not
    char text[TOKEN_SIZE];
};

struct number_info {
    bool attempted;
    bool converted;
    bool at_end;                // no byte was left to read
    int32_t offset;             // the number's first byte, or the byte that stopped it
    int32_t end;                // just past its last digit
    int16_t value;
};

struct read_info {
    word_info words[2];
    int8_t word_count;
    number_info number;
};

enum event_kind : uint8_t { EVENT_OUT, EVENT_IN, EVENT_DELAY };

// A port write or read (number: the port), or a busy wait (number: its
// passes).
struct port_event {
    event_kind kind;
    uint8_t byte;
    uint16_t number;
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
    int8_t origin_record;
    bool in_master;                     // read after the end-of-file guard
    compare_info compares[MAX_COMPARES];
    int8_t compare_count;
    port_event events[MAX_EVENTS];
    int8_t event_count;
    char prints[MAX_PRINTS][PRINT_SIZE];
    int8_t print_count;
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
    // What the reader finds after the route's last read, which the route
    // never reads: the first MAX_UNREAD entries, and how many there are.
    read_info unread[MAX_UNREAD];
    int unread_count;
};

// The bytes that were written, on any port.
int bytes_written(const record *r);
int bytes_written(const route_run *run);
// The index-th byte a record wrote, or -1.
int nth_written(const record *r, int index);

#endif
