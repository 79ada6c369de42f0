#ifndef MIXCHECK_CORE_RENDER_H
#define MIXCHECK_CORE_RENDER_H

// The renderers, one per format, each making its lines from a file's
// records alone (records.h), through write_out: the clang text both front
// ends print (render_text.cpp), and one JSON document for the run
// (render_json.cpp), whose schema mixcheck(1) gives.

#include "mixcheck/core/options.h"
#include "mixcheck/core/records.h"

// The output of one run of the program: its format, which parse_command
// sets, the first code shown (for the closing line) and JSON's document
// around the files. start_report starts afresh, for a command run again in
// one process (the fuzzers).
void start_report(void);
void set_report_format(output_format format);
output_format report_format(void);
// The file's lines, in the run's format.
void render_file(const file_records *f, const options *opt);
// A file that was not read, or too large: why, and its status.
void render_unread(const char *path, const char *problem, int status, bool quiet);
// After the files: the closing line that names the first code found, with
// --explain; or the JSON document's end. Returns status.
int end_report(const options *opt, int status);

void render_text(const file_records *f, const options *opt);
// Pieces of the text that the DOS screen (screen.h) shows as they are:
// a route's --levels table, its summary line, the notes of what the caps
// left out.
void print_levels(source *s, route_kind route);
void print_summary(const char *path, route_kind route, const route_report *r);
void print_not_kept(const file_records *f);

// The JSON document is opened before the first file's object, by the first
// file told, and closed by end_json; start_json forgets a document of a run
// before.
void start_json(void);
void render_json(const file_records *f, const options *opt);
void render_json_unread(const char *path, const char *problem, int status);
// first_code: the run's first finding's, as found, which the text's
// closing line names; CODE_COUNT when there was none.
void end_json(int status, int first_code);

#endif
