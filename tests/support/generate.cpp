#include "generate.h"
#include "xorshift.h"

#include <vector>

namespace {

const char *const NAMES[] = { "FML",  "FMR",    "DACL",   "DACR",    "MICL",
                              "MICR", "SPK",    "AUXL",   "AUXR",    "CDROML",
                              "CDROMR", "MASTERL", "MASTERR" };
const int NAME_COUNT = 13;

struct entry {
    std::string name, value;
};

std::string random_value(xorshift &r, bool master)
{
    switch (r.below(10)) {
    case 0: return std::to_string(r.below(70000) - 3000);      // out of range, wraps
    case 1: return std::to_string(-r.below(40));
    case 2: return master ? "256" : "25";
    case 3: return "+" + std::to_string(r.below(30));
    default: return std::to_string(r.below(master ? 260 : 26));
    }
}

std::vector<entry> well_formed(xorshift &r)
{
    std::vector<entry> entries;
    for (int i = 0; i < NAME_COUNT; i++)
        entries.push_back({ NAMES[i], random_value(r, i >= 11) });
    return entries;
}

std::string mixed_case(xorshift &r, std::string word)
{
    for (char &c : word)
        if (r.one_in(2))
            c = (char)(c >= 'a' && c <= 'z' ? c - 32 : (c >= 'A' && c <= 'Z' ? c + 32 : c));
    return word;
}

std::string header(xorshift &r)
{
    const char *const seconds[] = { "on", "off", "mono", "ON", "Off", "" };
    std::string first = r.one_in(8) ? "mono" : "stereo";
    return first + " " + seconds[r.below(6)];
}

std::string join(const std::string &head, const std::vector<entry> &entries,
                 const std::string &line_end, bool final_line_end)
{
    std::string text = head + line_end;
    for (size_t i = 0; i < entries.size(); i++) {
        text += entries[i].name + " " + entries[i].value;
        if (i + 1 < entries.size() || final_line_end)
            text += line_end;
    }
    return text;
}

std::string random_bytes(xorshift &r)
{
    const std::string alphabet = "stereo on off FML MASTERR 0123456789 -+\r\n\t\x1a";
    std::string text;
    int length = r.below(200);
    for (int i = 0; i < length; i++)
        text += r.one_in(4) ? (char)r.below(256) : alphabet[(size_t)r.below((int)alphabet.size())];
    return text;
}

} // namespace

generated_file generate_mix_file(uint32_t seed)
{
    xorshift r{ seed * 2654435761u + 1 };
    r.next();
    std::vector<entry> entries = well_formed(r);
    std::string head = header(r);
    std::string line_end = "\n";
    bool final_line_end = !r.one_in(4);
    generated_file out;

    switch (seed % 12) {
    case 0:
        out.kind = "stereo";
        head = "stereo on";
        break;
    case 1:
        out.kind = "mono";
        head = r.one_in(2) ? "stereo off" : "stereo mono";
        break;
    case 2: {
        out.kind = "misnamed entry";
        entries[(size_t)r.below(NAME_COUNT)].name = r.one_in(2) ? "FMX" : NAMES[r.below(NAME_COUNT)];
        break;
    }
    case 3:
        out.kind = "missing entries";
        entries.resize((size_t)r.below(NAME_COUNT));
        break;
    case 4:
        out.kind = "extra entries";
        for (int i = r.below(4) + 1; i > 0; i--)
            entries.insert(entries.begin() + r.below((int)entries.size() + 1),
                           { NAMES[r.below(NAME_COUNT)], random_value(r, true) });
        break;
    case 5:
        out.kind = "letter case";
        head = mixed_case(r, head);
        for (auto &e : entries)
            e.name = mixed_case(r, e.name);
        break;
    case 6:
        out.kind = "CR LF";
        line_end = "\r\n";
        break;
    case 7: {
        out.kind = "0x1A";
        std::string text = join(head, entries, line_end, final_line_end);
        text.insert((size_t)r.below((int)text.size() + 1), "\x1a");
        if (r.one_in(2))
            text += '\x1a';
        out.bytes = text;
        return out;
    }
    case 8: {
        out.kind = "NUL";
        auto &e = entries[(size_t)r.below(NAME_COUNT)];
        e.name.insert((size_t)r.below((int)e.name.size() + 1), 1, '\0');
        break;
    }
    case 9:
        out.kind = "long tokens";
        entries[(size_t)r.below(NAME_COUNT)].name += "ABCDEFGHIJKL";
        if (r.one_in(2))
            head = "stereophonic onwards";
        break;
    case 10:
        out.kind = "values that do not convert";
        for (int i = r.below(3) + 1; i > 0; i--)
            entries[(size_t)r.below(NAME_COUNT)].value = r.one_in(2) ? "x" : "--5";
        break;
    default:
        out.kind = "random bytes";
        out.bytes = random_bytes(r);
        return out;
    }
    out.bytes = join(head, entries, line_end, final_line_end);
    return out;
}
