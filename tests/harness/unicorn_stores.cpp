// Linked into a test that runs a program many times in one machine, for
// Unicorn 2.0.1's stores. On every store the emulated program makes it
// builds a page collection, a GLib tree of the pages the store touches,
// and frees it again; the collection only carries page locks, which
// Unicorn never takes, and later Unicorn sources no longer build it. In
// differential.mixcheck_dos that was half the time of each run.
//
// Unicorn calls these two through its PLT, so the program's own
// definitions stand in for the library's: with 2.0.1 no collection is
// built, and the store goes on to the same check of the translated code it
// may overwrite. Any other version gets the library's own. dosrun goes
// without: a run of its own is over before the collections cost much.

#include <dlfcn.h>
#include <stdint.h>

#include <unicorn/unicorn.h>

typedef void *(*lock_fn)(void *uc, uint64_t start, uint64_t end);
typedef void (*unlock_fn)(void *set);

const unsigned int KNOWN_VERSION = 0x020001;    // major, minor, patch

static const bool known_version = uc_version(nullptr, nullptr) >> 8 == KNOWN_VERSION;

extern "C" void *page_collection_lock_x86_64(void *uc, uint64_t start, uint64_t end)
{
    if (known_version)
        return nullptr;
    static const lock_fn library = (lock_fn)dlsym(RTLD_NEXT, "page_collection_lock_x86_64");
    return library(uc, start, end);
}

extern "C" void page_collection_unlock_x86_64(void *set)
{
    if (known_version)
        return;
    static const unlock_fn library = (unlock_fn)dlsym(RTLD_NEXT, "page_collection_unlock_x86_64");
    library(set);
}
