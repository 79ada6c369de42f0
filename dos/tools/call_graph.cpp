// gcc's call graph lines (see call_graph.h).

#include "call_graph.h"

#include <cxxabi.h>
#include <stdlib.h>
#include <string.h>

// The text of field key: "..." in line, or "".
static std::string field(const std::string &line, const char *key)
{
    size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    at += strlen(key);
    size_t end = line.find('"', at);
    return line.substr(at, end - at);
}

// The title's symbol, demangled when it is a C++ one.
static std::string name_of_symbol(const std::string &title)
{
    std::string symbol = title.substr(title.rfind(':') + 1);
    int status = 0;
    char *plain = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !plain)
        return symbol;
    std::string name = plain;
    free(plain);
    return name;
}

bool parse_node(const std::string &line, call_node *node)
{
    if (line.compare(0, 6, "node: ") != 0)
        return false;
    node->title = field(line, "title: \"");
    std::string label = field(line, "label: \"");
    node->name = label.substr(0, label.find("\\n"));
    if (node->name.find('(') == std::string::npos)
        node->name = name_of_symbol(node->title);
    node->frame = -1;
    node->bounded = true;
    size_t bytes = label.rfind("\\n");
    if (bytes != std::string::npos && label.find(" bytes", bytes) != std::string::npos) {
        node->frame = atol(label.c_str() + bytes + 2);
        node->bounded = label.find("(dynamic)", bytes) == std::string::npos;
    }
    return true;
}

bool parse_edge(const std::string &line, std::string *caller, std::string *callee)
{
    if (line.compare(0, 6, "edge: ") != 0)
        return false;
    *caller = field(line, "sourcename: \"");
    *callee = field(line, "targetname: \"");
    return true;
}

std::string bare_name(const std::string &name)
{
    std::string head = name.substr(0, name.find('('));
    size_t space = head.rfind(' ');
    return space == std::string::npos ? head : head.substr(space + 1);
}
