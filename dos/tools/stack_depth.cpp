// stack_depth: the deepest chain of calls of a DOS program, from gcc's
// call graphs (-fcallgraph-info=su: one .ci file per object, each function
// with its frame in bytes and its calls), checked against the stack the
// linker script gives it. Each call adds its 4-byte return address. An
// indirect call is taken as a call to the deepest of the functions named
// with --indirect (the program's function pointers: its writers, its
// callbacks); a chain that would come back to a function through one is
// left out, since the program has no recursion of its own. A direct cycle,
// a function whose frame gcc could not bound, or an --indirect name that
// matches no function (renamed, it would count for nothing), fails the
// check.
//
//   stack_depth ENTRY STACK_SIZE MARGIN --indirect NAME,... FILE.ci|DIR...
// A folder stands for every .ci file under it.
// prints the chain and "deepest: N bytes, stack: S", and exits 1 when N
// plus MARGIN (interrupts and DOS calls on the program's stack) is more
// than STACK_SIZE.

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "call_graph.h"

struct function {
    std::string name;           // "void f(int)", as parse_node gives it
    long frame = -1;            // -1: only declared here
    bool bounded = true;
    std::set<std::string> calls;
};

static std::map<std::string, function> graph;
static std::vector<std::string> indirect_targets;
static std::map<std::string, std::string> deepest_call;
const long NOT_A_CHAIN = -1000000000L;
const char INDIRECT[] = "__indirect_call";

static bool load(const char *path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line, caller, callee;
    call_node node;
    while (std::getline(in, line)) {
        if (parse_node(line, &node)) {
            function &f = graph[node.title];
            f.name = node.name;
            if (node.frame >= 0) {
                f.frame = node.frame;
                f.bounded = node.bounded;
            }
        } else if (parse_edge(line, &caller, &callee)) {
            graph[caller].calls.insert(callee);
        }
    }
    return true;
}

static bool load_failed;

static int load_ci(const char *path, const struct stat *, int type, struct FTW *)
{
    size_t n = strlen(path);
    if (type == FTW_F && n > 3 && strcmp(path + n - 3, ".ci") == 0 && !load(path))
        load_failed = true;
    return 0;
}

static long depth(const std::string &title, std::vector<std::string> *chain)
{
    for (size_t i = 0; i < chain->size(); i++)
        if ((*chain)[i] == title) {
            for (size_t j = i; j < chain->size(); j++)
                if ((*chain)[j] == INDIRECT)
                    return NOT_A_CHAIN;
            fprintf(stderr, "stack_depth: recursion through %s\n", title.c_str());
            exit(1);
        }
    chain->push_back(title);
    long own = 0;
    std::vector<std::string> callees;
    if (title == INDIRECT) {
        for (const auto &g : graph)
            for (const auto &t : indirect_targets)
                if (g.second.frame >= 0 && bare_name(g.second.name) == t)
                    callees.push_back(g.first);
    } else {
        const function &f = graph[title];
        if (!f.bounded) {
            fprintf(stderr, "stack_depth: %s has a frame gcc cannot bound\n", f.name.c_str());
            exit(1);
        }
        own = (f.frame > 0 ? f.frame : 0) + 4;
        callees.assign(f.calls.begin(), f.calls.end());
    }
    long best = 0;
    for (const auto &c : callees) {
        long d = depth(c, chain);
        if (d > best) {
            best = d;
            deepest_call[title] = c;
        }
    }
    chain->pop_back();
    return own + best;
}

int main(int argc, char **argv)
{
    if (argc < 6 || strcmp(argv[4], "--indirect") != 0) {
        fprintf(stderr, "usage: stack_depth ENTRY STACK_SIZE MARGIN --indirect NAME,... FILE.ci...\n");
        return 2;
    }
    std::string entry = argv[1];
    long stack_size = strtol(argv[2], nullptr, 0), margin = strtol(argv[3], nullptr, 0);
    for (char *name = strtok(argv[5], ","); name; name = strtok(nullptr, ","))
        indirect_targets.push_back(name);
    for (int i = 6; i < argc; i++)
        if (nftw(argv[i], load_ci, 16, 0) != 0 || load_failed) {
            fprintf(stderr, "stack_depth: cannot read %s\n", argv[i]);
            return 2;
        }
    if (graph[entry].frame < 0) {
        fprintf(stderr, "stack_depth: no function %s\n", entry.c_str());
        return 2;
    }
    bool all_named = true;
    for (const auto &t : indirect_targets) {
        bool found = false;
        for (const auto &g : graph)
            found = found || (g.second.frame >= 0 && bare_name(g.second.name) == t);
        if (!found) {
            fprintf(stderr, "stack_depth: --indirect %s matches no function\n", t.c_str());
            all_named = false;
        }
    }
    if (!all_named)
        return 1;
    std::vector<std::string> chain;
    long deepest = depth(entry, &chain);
    long largest = 0;
    std::string largest_name;
    for (const auto &g : graph)
        if (g.second.frame > largest) {
            largest = g.second.frame;
            largest_name = g.second.name;
        }
    for (std::string t = entry; !t.empty(); t = deepest_call.count(t) ? deepest_call[t] : "")
        printf("  %6ld  %s\n", graph[t].frame > 0 ? graph[t].frame : 0,
               t == INDIRECT ? "(indirect call)" : graph[t].name.c_str());
    printf("deepest chain: %ld bytes, largest frame: %ld bytes (%s), margin %ld, stack %ld\n",
           deepest, largest, largest_name.c_str(), margin, stack_size);
    if (deepest + margin > stack_size) {
        fprintf(stderr, "stack_depth: %ld bytes and a margin of %ld do not fit a stack of %ld\n",
                deepest, margin, stack_size);
        return 1;
    }
    return 0;
}
