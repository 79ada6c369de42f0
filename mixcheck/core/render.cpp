// The run's output in its format: each file's records through the
// format's renderer, and what comes after the files (render.h).

#include "mixcheck/core/render.h"
#include "mixcheck/core/report.h"
#include "mixcheck/core/screen.h"

// The run's format, and its first finding's code.
static output_format format;
static code_id first_code = CODE_COUNT;

void start_report(void)
{
    format = FORMAT_TEXT;
    first_code = CODE_COUNT;
    start_json();
}

void set_report_format(output_format f)
{
    format = f;
}

output_format report_format(void)
{
    return format;
}

void render_file(const file_records *f, const options *opt)
{
    bool first = f->first_code != CODE_COUNT && first_code == CODE_COUNT;
    if (first)
        first_code = f->first_code;
    if (format == FORMAT_JSON)
        render_json(f, opt);
    else if (dos_habits())
        render_screen(f, opt, first);
    else
        render_text(f, opt);
}

void render_unread(const char *path, const char *problem, int status, bool quiet)
{
    if (format == FORMAT_JSON) {
        render_json_unread(path, problem, status);
        return;
    }
    print_file_error(path, problem);
    if (!quiet)
        out("%s: not checked\n", path);
}

int end_report(const options *opt, int status)
{
    if (format == FORMAT_JSON)
        end_json(status, first_code);
    else if (!opt->quiet && first_code != CODE_COUNT && !dos_habits())
        out("for more on a code, try mixcheck --explain %s\n", CODES[first_code].code);
    return status;
}
