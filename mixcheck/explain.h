#ifndef MIXCHECK_EXPLAIN_H
#define MIXCHECK_EXPLAIN_H

// The wording's parts shared by the two routes' files.

#include "mixcheck/mixcheck.h"
#include "mixcheck/report.h"

const int MAX_EXPLAINED = 8;
const int KEY_SIZE = 320;

// An explanation already printed in full, and where.
struct explained {
    char key[KEY_SIZE];
    long offset;
};

// The lines about one route run of one file.
struct wording {
    const options *opt;
    source *s;
    const char *path;
    const route_run *run;
    route_counts *counts;
    explained seen[MAX_EXPLAINED];
    int seen_count;
};

// A diagnostic line: its traps, each one warning, follow the action.
struct diagnostic {
    line_buf body;
    line_buf traps;
    int warnings;
    bool error;
};

void add_place(line_buf *b, wording *w, long offset);
void add_bytes(line_buf *b, const record *r);
int out_count(const record *r);
int nth_out(const record *r, int index);
const compare_info *find_compare(const record *r, const char *expected);
void trap(diagnostic *d, const char *format, ...) __attribute__((format(printf, 2, 3)));
void emit_line(const wording *w, bool at_place, long offset, const char *label, const char *text);
void emit(wording *w, long offset, diagnostic *d);
bool explained_before(wording *w, const char *key, long offset, line_buf *at);
long read_offset(const record *r);
bool read_failed(const record *r);
void add_entry_as_read(line_buf *b, const record *r);
void trap_reads(diagnostic *d, wording *w, const record *r, bool used);
void trap_clamped(diagnostic *d, int16_t value, int high);
bool is_master_name(const char *name);

// explain_register.cpp
void explain_register_entry(wording *w, const record *r, int bytes_before);

// explain_dsp.cpp
void explain_dsp_channel(wording *w, const record *r);
void explain_dsp_master(wording *w, const record *r, int index, bool after_channels,
                        bool first_master_read);
void explain_guard(wording *w);

#endif
