#ifndef MIXCHECK_FIX_H
#define MIXCHECK_FIX_H

// --fix in three parts: fix_lint.cpp splits the file as the reader does and
// finds what needs a guess, fix_rewrite.cpp builds the mended text, and
// safe_write.cpp puts it in place of the file. fix.cpp runs them.

#include <string>
#include <vector>

#include "mixcheck/mixcheck.h"
#include "mixer/mixer.h"

const int ENTRIES = CHANNEL_COUNT;

int entry_high(int k);

// A whitespace-separated word, as the reader splits the file: [start, end).
struct token {
    long start, end;
};

// A message about one place of the file (offset -1: the file as a whole),
// printed in the order of the places.
struct fix_note {
    long offset;
    bool error;
    std::string text;
};

struct fix_job {
    source *s;
    std::vector<token> tokens;
    std::vector<fix_note> notes;
    std::string line_end;
    int errors;
    long end;                   // where the text ends: the file's end, or a final end mark
    long end_mark;              // the final Ctrl-Z dropped, or -1
};

// fix_lint.cpp
// The file's words as the reader reads them: a value stops where its
// digits do, and what follows starts the next word. A final Ctrl-Z end
// mark is set apart in end_mark.
void split_tokens(fix_job *job);
// The file's first line end, CR LF, LF or CR; LF when it has none.
std::string line_end_style(const source *s);
std::string text_of(const fix_job *job, long start, long end);
std::string word(const fix_job *job, int index);
std::string shown_word(const fix_job *job, int index);
// Whitespace before token index; index == count gives what follows the last.
std::string gap_before(const fix_job *job, int index);
bool has_line_end(const std::string &gap);
void add_note(fix_job *job, long offset, bool error, const std::string &text);
std::string folded(std::string text, bool capitals);
bool same_folded(const std::string &a, const char *b);
std::string entry_text(const fix_job *job, int name_index);
// Every check that needs a guess to mend. Each entry's kind goes to kinds.
void check_layout(fix_job *job, int kinds[ENTRIES]);

// fix_rewrite.cpp: the entries of a file that passed check_layout, rebuilt
// with its fixes, each one told in a note.
std::string fixed_text(fix_job *job, const int kinds[ENTRIES]);

// fix.cpp: the mended text of the file in job->s, or false, with its error
// notes, when it needs a guess.
bool mend(fix_job *job, int kinds[ENTRIES], std::string *text);

// safe_write.cpp: refuses a file the user may not write (errno EACCES);
// else writes text to a new file in the folder of the file path
// names (through any symbolic link), with its permissions, and renames it
// over that file. On failure the file stays as it was, the temporary file
// is removed, and errno tells why.
bool replace_file(const char *path, const std::string &text);

#endif
