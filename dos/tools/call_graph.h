#ifndef MIXLOAD_DOS_CALL_GRAPH_H
#define MIXLOAD_DOS_CALL_GRAPH_H

// The lines of gcc's call graphs (-fcallgraph-info=su, one .ci file per
// object) that stack_depth reads: a node, a function with its frame, and
// an edge, a call.

#include <string>

struct call_node {
    std::string title;          // the symbol; "FILE:SYMBOL" for a static function
    std::string name;           // as gcc prints it, "void f(int)"
    long frame = -1;            // in bytes; -1: only declared in this object
    bool bounded = true;        // false: gcc could not bound a dynamic frame
};

// A "node: { title: ... label: ... }" line; false for any other line. gcc
// labels a function with "..." in its parameters as ")", so such a name
// is the title's symbol demangled ("err(char const*, ...)"), or the
// symbol itself when it is not a C++ one.
bool parse_node(const std::string &line, call_node *node);

// An "edge: { sourcename: ... targetname: ... }" line: the caller's title
// and the callee's; false for any other line.
bool parse_edge(const std::string &line, std::string *caller, std::string *callee);

// The bare name of a function: "void write_stdout(const char*, size_t)"
// gives "write_stdout".
std::string bare_name(const std::string &name);

#endif
