// stack_depth's reading of gcc's call graph lines (dos/tools/call_graph.h), on
// lines as g++ -m16 -fcallgraph-info=su writes them for MIXCHECK.EXE's
// objects: each function's name, frame and bounds, and the bare name that
// --indirect matches. gcc labels every function with "..." in its
// parameters ")"; the name then comes from the symbol.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/tools/call_graph.h"

struct node_case {
    const char *line;
    const char *title;
    const char *name;
    long frame;
    bool bounded;
    const char *bare;
};

const std::vector<node_case> NODE_CASES = {
    // A variadic function defined: ")" for a name.
    { "node: { title: \"_Z3errPKcz\" label: \")\\n/src/mixcheck/core/report.cpp:104:6\\n"
      "4 bytes (static)\" }",
      "_Z3errPKcz", "err(char const*, ...)", 4, true, "err" },
    // A static variadic one: its title holds its file.
    { "node: { title: \"/src/mixcheck/core/report.cpp:_ZL11item_printfPKcz\" label: \")\\n"
      "/src/mixcheck/core/report.cpp:144:13\\n532 bytes (dynamic,bounded)\" }",
      "/src/mixcheck/core/report.cpp:_ZL11item_printfPKcz", "item_printf(char const*, ...)",
      532, true, "item_printf" },
    // A variadic one only declared in this object: no frame.
    { "node: { title: \"_Z3addP8line_bufPKcz\" label: \")\\n/src/mixcheck/core/report.h:31:6\" "
      "shape : ellipse }",
      "_Z3addP8line_bufPKcz", "add(line_buf*, char const*, ...)", -1, true, "add" },
    // A C one, whose symbol is its name.
    { "node: { title: \"snprintf\" label: \")\\n/src/dos/format.cpp:144:5\\n"
      "8 bytes (dynamic,bounded)\" }",
      "snprintf", "snprintf", 8, true, "snprintf" },
    // The rest are labelled with their declaration.
    { "node: { title: \"/src/mixcheck/dos/main.cpp:_ZL12write_stdoutPKcj\" label: \""
      "void write_stdout(const char*, size_t)\\n/src/mixcheck/dos/main.cpp:30:13\\n"
      "4 bytes (static)\" }",
      "/src/mixcheck/dos/main.cpp:_ZL12write_stdoutPKcj", "void write_stdout(const char*, size_t)",
      4, true, "write_stdout" },
    { "node: { title: \"strchr\" label: \"char* strchr(const char*, int)\\n"
      "/src/dos/strings.cpp:33:7\\n4 bytes (static)\" }",
      "strchr", "char* strchr(const char*, int)", 4, true, "strchr" },
    { "node: { title: \"_Z14internal_errorPKc\" label: \"void internal_error(const char*)\\n"
      "/src/mixcheck/core/report.h:102:19\" shape : ellipse }",
      "_Z14internal_errorPKc", "void internal_error(const char*)", -1, true, "internal_error" },
    { "node: { title: \"_Z5probePc\" label: \"int probe(char*)\\n/src/probe.cpp:3:5\\n"
      "24 bytes (dynamic)\" }",
      "_Z5probePc", "int probe(char*)", 24, false, "probe" },
};

TEST(call_graph, node_names_frames_and_bounds)
{
    for (const auto &c : NODE_CASES) {
        call_node node;
        ASSERT_TRUE(parse_node(c.line, &node)) << c.line;
        EXPECT_EQ(node.title, c.title) << c.line;
        EXPECT_EQ(node.name, c.name) << c.line;
        EXPECT_EQ(node.frame, c.frame) << c.line;
        EXPECT_EQ(node.bounded, c.bounded) << c.line;
        EXPECT_EQ(bare_name(node.name), c.bare) << c.line;
    }
}

TEST(call_graph, edges_and_other_lines)
{
    std::string caller, callee;
    ASSERT_TRUE(parse_edge("edge: { sourcename: \"/src/mixer/dsp_mixer.cpp:_ZL9dsp_writeh\" "
                           "targetname: \"_Z9port_readt\" "
                           "label: \"/src/mixer/dsp_mixer.cpp:52:24\" }",
                           &caller, &callee));
    EXPECT_EQ(caller, "/src/mixer/dsp_mixer.cpp:_ZL9dsp_writeh");
    EXPECT_EQ(callee, "_Z9port_readt");
    call_node node;
    for (const char *line : { "graph: { title: \"/src/mixer/dsp_mixer.cpp\"", "}",
                              "edge: { sourcename: \"a\" targetname: \"b\" }" })
        EXPECT_FALSE(parse_node(line, &node)) << line;
    EXPECT_FALSE(parse_edge("node: { title: \"a\" label: \"int a()\" }", &caller, &callee));
}
