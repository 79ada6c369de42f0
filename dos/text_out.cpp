#include "dos/dos.h"
#include "dos/text.h"
#include "dos/text_out.h"

// A failed write is not retried or told: there is nowhere left to tell
// it, as with a full disk under "> CHECK.TXT".
void text_flush(text_out *t)
{
    uint16_t written;
    if (t->used)
        dos_write(t->handle, t->buffer, t->used, &written);
    t->used = 0;
}

static void put(text_out *t, char c)
{
    if (t->used == sizeof t->buffer)
        text_flush(t);
    t->buffer[t->used++] = c;
}

void text_write(text_out *t, const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++)
        put_text_char(text[i], [t](char c) { put(t, c); });
}
