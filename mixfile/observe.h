#ifndef MIXLOAD_MIXFILE_OBSERVE_H
#define MIXLOAD_MIXFILE_OBSERVE_H

#include <stdint.h>

// A host-only window on the reader, for a tool that explains what a mix
// file does. The DOS build and build/mixload compile it out entirely.
#ifdef MIXFILE_OBSERVE
enum read_kind { READ_HEADER, READ_ENTRY };

struct read_observer {
    // read_header or read_entry begins; value is the entry's value store as
    // the caller hands it in (null for a header).
    void (*read_begin)(read_kind kind, const int16_t *value);
    // ...and ends. For a header, first and second are the two word stores
    // and value is null; for an entry, first is the name store and second
    // is null.
    void (*read_end)(read_kind kind, const char *first, const char *second,
                     const int16_t *value);
    // names_match compared found with expected and gave matched.
    void (*compare)(const char *found, const char *expected, bool matched);
    // A token's first byte has just been read from mix_stream.
    void (*token_start)(void);
    // A word token was stored (length: bytes read, which may exceed what was
    // kept), or, with stored null, the end of the file came first.
    void (*word)(const char *stored, int length);
    // A number token converted to value, or did not convert.
    void (*number)(bool converted, int16_t value);
};
extern const read_observer *mixfile_observer;
#define OBSERVE(event, ...)                                            \
    do {                                                               \
        if (mixfile_observer && mixfile_observer->event)               \
            mixfile_observer->event(__VA_ARGS__);                      \
    } while (0)
#else
#define OBSERVE(event, ...) ((void)0)
#endif

#endif
