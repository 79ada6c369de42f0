/*
 * Turns a JSON text into a tree of value nodes by recursive descent, and turns a byte offset into
 * a line and column. The free parse() sets a reader on the text, runs its parse() from depth 0,
 * then checks that nothing but blanks is left. The reader's methods share one cursor, at, which
 * moves only forward; those that can fail return false, and their callers pass that straight up.
 * Users then walk the tree by member name and by items, where an absent member reads as null.
 */
#ifndef MIXCHECK_TESTS_SOUNDNESS_JSON_H
#define MIXCHECK_TESTS_SOUNDNESS_JSON_H

// A strict reader of the JSON mixcheck --format json writes, for its
// tests: RFC 8259 with nothing left over, strings in well-formed UTF-8.
// mixcheck writes a file's bytes as the code points of their numbers, so a
// string is handed back as those bytes, and a code point above U+00FF is
// an error. Header only, so that both mixcheck's tests and fuzz.mixcheck
// (built by clang from a fixed list of sources) include it.

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

namespace json {

// One node of the tree. kind says which of the other fields counts; the rest keep their defaults,
// so a fresh node is already a JSON null.
struct value {
    enum kind_t { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT };
    kind_t kind = NUL;
    bool boolean = false;
    long long number = 0;
    std::string text;                   // a string's code points as bytes
    std::vector<value> items;
    // Kept in the order of the document. The reader refuses a repeated key, so the lookups below
    // can stop at the first match.
    std::vector<std::pair<std::string, value>> members;

    // A member, or a null value when there is none.
    const value &operator[](const char *key) const
    {
        // Static, so the reference returned outlives the call and lookups can be chained: if
        // "span" is absent, v["span"]["start"]["offset"].num() walks through this empty node and
        // gives -1.
        static const value none;
        for (const auto &m : members)
            if (m.first == key)
                return m.second;
        return none;
    }
    // Tells a member written as null from one that is absent; operator[] gives a null value for
    // both.
    bool has(const char *key) const
    {
        for (const auto &m : members)
            if (m.first == key)
                return true;
        return false;
    }
    bool is_null() const { return kind == NUL; }
    // A number, or fallback for null.
    long long num(long long fallback = -1) const { return kind == NUMBER ? number : fallback; }
};

struct reader {
    // A reference, not a copy: the text must outlive the reader.
    const std::string &s;
    size_t at = 0;
    std::string error;

    explicit reader(const std::string &text) : s(text) {}

    bool fail(const std::string &why)
    {
        // The first failure wins, as it lies nearest the cause. The result is false so that a
        // caller can write return fail(...).
        if (error.empty())
            error = why + " at byte " + std::to_string(at);
        return false;
    }
    void blanks()
    {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r'))
            at++;
    }
    bool literal(const char *word)
    {
        size_t n = std::string(word).size();
        // compare() takes at most n bytes from at, so a text that ends early is unequal, not read
        // past its end. A longer word such as "truex" passes here, and the x is refused by whoever
        // reads on.
        if (s.compare(at, n, word) != 0)
            return fail(std::string("not ") + word);
        at += n;
        return true;
    }
    bool hex4(unsigned *v)
    {
        // Checked once for all four digits, so the loop can index without a test. "00e9" runs 0,
        // 0, 14, 14 * 16 + 9 = 233.
        if (at + 4 > s.size())
            return fail("a \\u escape cut short");
        *v = 0;
        for (int i = 0; i < 4; i++) {
            char c = s[at++];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0)
                return fail("a \\u escape that is not hex");
            *v = *v * 16 + (unsigned)d;
        }
        return true;
    }
    // One UTF-8 sequence into its code point.
    bool utf8(unsigned *cp)
    {
        // The caller has made sure that a byte is left.
        unsigned char c = (unsigned char)s[at++];
        // How many continuation bytes follow the lead byte; -1 covers both ASCII, taken next, and
        // a stray continuation byte, 0x80 to 0xBF.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        if (c < 0x80) {
            *cp = c;
            return true;
        }
        if (more < 0 || c >= 0xF8)
            return fail("a byte that begins no UTF-8 sequence");
        *cp = c & (0x3F >> more);
        // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 << 6 | 0x29 = 0xE9.
        for (int i = 0; i < more; i++) {
            if (at >= s.size() || ((unsigned char)s[at] & 0xC0) != 0x80)
                return fail("a UTF-8 sequence cut short");
            *cp = *cp << 6 | ((unsigned char)s[at++] & 0x3F);
        }
        // The least code point that needs each length: C0 80 decodes to 0, below 0x80, and is
        // refused.
        static const unsigned LEAST[] = { 0, 0x80, 0x800, 0x10000 };
        if (*cp < LEAST[more])
            return fail("an overlong UTF-8 sequence");
        return true;
    }
    bool string(std::string *out)
    {
        if (at >= s.size() || s[at] != '"')
            return fail("not a string");
        at++;
        out->clear();
        for (;;) {
            if (at >= s.size())
                return fail("a string with no end");
            unsigned char c = (unsigned char)s[at];
            unsigned cp;
            if (c == '"') {
                at++;
                return true;
            }
            if (c < 0x20)
                return fail("a control byte inside a string");
            if (c == '\\') {
                at++;
                if (at >= s.size())
                    return fail("an escape cut short");
                char e = s[at++];
                switch (e) {
                case '"': cp = '"'; break;
                case '\\': cp = '\\'; break;
                case '/': cp = '/'; break;
                case 'b': cp = '\b'; break;
                case 'f': cp = '\f'; break;
                case 'n': cp = '\n'; break;
                case 'r': cp = '\r'; break;
                case 't': cp = '\t'; break;
                case 'u':
                    if (!hex4(&cp))
                        return false;
                    break;
                default:
                    return fail("an unknown escape");
                }
            } else if (!utf8(&cp)) {
                return false;
            }
            if (cp > 0xFF)
                return fail("a code point above U+00FF, which stands for no byte");
            *out += (char)cp;
        }
    }
    bool number(value *v)
    {
        size_t start = at;
        if (at < s.size() && s[at] == '-')
            at++;
        if (at >= s.size() || s[at] < '0' || s[at] > '9')
            return fail("not a number");
        // "0" and "-0" pass, "01" and "-01" do not.
        if (s[at] == '0' && at + 1 < s.size() && s[at + 1] >= '0' && s[at + 1] <= '9')
            return fail("a number with a leading zero");
        while (at < s.size() && s[at] >= '0' && s[at] <= '9')
            at++;
        // Digits end at the first other byte. A fraction or exponent is named here; whatever else
        // follows is left for the caller to judge.
        if (at < s.size() && (s[at] == '.' || s[at] == 'e' || s[at] == 'E'))
            return fail("a number that is not an integer");
        v->kind = value::NUMBER;
        v->number = std::stoll(s.substr(start, at - start));
        return true;
    }
    // Reads one value, with blanks before it but not after. v must be a fresh value, since null
    // stores nothing and members and items are appended.
    bool parse(value *v, int depth)
    {
        // Bounds the recursion. The outermost value is at depth 0, so an array at depth 32 may
        // still be empty, but an item in it fails.
        if (depth > 32)
            return fail("nested too deep");
        blanks();
        if (at >= s.size())
            return fail("a value missing");
        char c = s[at];
        if (c == '{') {
            at++;
            v->kind = value::OBJECT;
            blanks();
            if (at < s.size() && s[at] == '}') {
                at++;
                return true;
            }
            for (;;) {
                blanks();
                std::string key;
                if (!string(&key))
                    return false;
                for (const auto &m : v->members)
                    if (m.first == key)
                        return fail("the key \"" + key + "\" twice");
                blanks();
                if (at >= s.size() || s[at++] != ':')
                    return fail("no colon after a key");
                value member;
                if (!parse(&member, depth + 1))
                    return false;
                v->members.push_back({ key, std::move(member) });
                blanks();
                // After a comma the loop demands another key, so {"a":1,} fails as "not a string".
                if (at < s.size() && s[at] == ',') {
                    at++;
                    continue;
                }
                if (at < s.size() && s[at] == '}') {
                    at++;
                    return true;
                }
                return fail("no comma or } in an object");
            }
        }
        if (c == '[') {
            at++;
            v->kind = value::ARRAY;
            blanks();
            if (at < s.size() && s[at] == ']') {
                at++;
                return true;
            }
            for (;;) {
                value item;
                if (!parse(&item, depth + 1))
                    return false;
                v->items.push_back(std::move(item));
                blanks();
                // Likewise [1,] fails: the ] is taken for the start of a value and ends up in
                // number().
                if (at < s.size() && s[at] == ',') {
                    at++;
                    continue;
                }
                if (at < s.size() && s[at] == ']') {
                    at++;
                    return true;
                }
                return fail("no comma or ] in an array");
            }
        }
        if (c == '"') {
            v->kind = value::STRING;
            return string(&v->text);
        }
        if (c == 't' || c == 'f') {
            v->kind = value::BOOLEAN;
            v->boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n')
            return literal("null");
        // Any other first byte lands here too and is reported as "not a number".
        return number(v);
    }
};

// The one document text holds; false, with why, if it is not one.
inline bool parse(const std::string &text, value *out, std::string *error)
{
    reader r(text);
    *out = value();
    // On failure *out may hold the part read so far; *error is written only then.
    if (!r.parse(out, 0)) {
        *error = r.error;
        return false;
    }
    r.blanks();
    if (r.at != text.size()) {
        *error = "more after the document, at byte " + std::to_string(r.at);
        return false;
    }
    return true;
}

} // namespace json

// "L:C" of an offset: LF, CR and CR LF each end a line.
inline std::string place_of(const std::string &bytes, long offset)
{
    // Both count from 1, and columns count bytes. In "a\r\nb" the CR before the LF changes nothing
    // and the LF ends the line, so offset 3 is "2:1". An offset past the end gives the place of
    // the end. judge::set_places counts by the same rule and must stay in step with it.
    int line = 1, column = 1;
    for (long i = 0; i < offset && i < (long)bytes.size(); i++) {
        char b = bytes[(size_t)i];
        if (b == '\n' || (b == '\r' && !(i + 1 < (long)bytes.size() && bytes[(size_t)i + 1] == '\n'))) {
            line++;
            column = 1;
        } else if (b != '\r') {
            column++;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

#endif
