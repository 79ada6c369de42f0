#ifndef MIXLOAD_DOS_TEXT_H
#define MIXLOAD_DOS_TEXT_H

// Text as a DOS C runtime's text mode writes it: every "\n" goes out as
// CR LF. put_byte is the stream's own writer of one byte (MIXLOAD's stdout
// buffer, or one of MIXCHECK's text_out); this is the one place the line
// end is made. c is taken by reference, the caller's own value: so g++
// makes the caller's code as it made it when the two lines were its own.
template <typename put_fn>
inline void put_text_char(const char &c, put_fn put_byte)
{
    if (c == '\n')
        put_byte('\r');
    put_byte(c);
}

#endif
