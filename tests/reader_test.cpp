// The mix file reader against byte inputs: what each read stores, what it
// leaves alone, and when it sets the end-of-file indicator. Stores start
// with sentinels so that a read that must not touch them shows it.

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "mixfile/mixfile.h"

namespace {

const char OLD_NAME[] = "old";
const int16_t OLD_VALUE = 77;

// 'H': read_header, expecting first/second. 'E': read_entry, expecting
// first as the name and value. eof: the indicator right after the read.
struct step {
    char op;
    const char *first;
    const char *second;
    int value;
    bool eof;
};

struct reader_case {
    const char *why;
    std::string input;
    std::vector<step> steps;
};

const reader_case CASES[] = {
    { "all six whitespace bytes separate tokens",
      "\tstereo\v\fon\r\n FML \t 18 \n",
      { { 'H', "stereo", "on", 0, false }, { 'E', "FML", "", 18, false } } },
    { "CR LF line ends read like LF",
      "stereo on\r\nFML 18\r\nFMR 19\r\n",
      { { 'H', "stereo", "on", 0, false }, { 'E', "FML", "", 18, false },
        { 'E', "FMR", "", 19, false }, { 'E', "FMR", "", 19, true } } },
    { "0x1A is an ordinary one-byte word at the end of the file",
      "FML 5\n\x1a",
      { { 'E', "FML", "", 5, false }, { 'E', "\x1a", "", 5, true } } },
    { "0x1A inside a line does not end the file",
      "FML\x1a 5 FMR 6",
      { { 'E', "FML\x1a", "", 5, false }, { 'E', "FMR", "", 6, true } } },
    { "a NUL is stored like any byte, so the text ends there",
      std::string("AB\0CD 7 EF 8", 12),
      { { 'E', "AB", "", 7, false }, { 'E', "EF", "", 8, true } } },
    { "bytes 0x80 to 0xFF belong to tokens",
      "\xff\x80 3",
      { { 'E', "\xff\x80", "", 3, true } } },
    { "plus and minus signs; a doubled sign is no number and starts the next name",
      "A +5 B -1 C --5",
      { { 'E', "A", "", 5, false }, { 'E', "B", "", -1, false },
        { 'E', "C", "", -1, false }, { 'E', "-5", "", -1, true } } },
    { "a sign alone is lost and the byte after it starts the next token",
      "A - 5",
      { { 'E', "A", "", OLD_VALUE, false }, { 'E', "5", "", OLD_VALUE, true } } },
    { "a number stops at the first non-digit, which starts the next name",
      "A 12abc 3",
      { { 'E', "A", "", 12, false }, { 'E', "abc", "", 3, true } } },
    { "no prefix is understood: 0x10 is 0 and then the word x10",
      "A 0x10",
      { { 'E', "A", "", 0, false }, { 'E', "x10", "", 0, true } } },
    { "numbers wrap to signed 16 bits, accumulated modulo 2^32",
      "A 32767 B 32768 C 65535 D 65536 E 4294967297 F -32768 G -65535 H 00012",
      { { 'E', "A", "", 32767, false }, { 'E', "B", "", -32768, false },
        { 'E', "C", "", -1, false }, { 'E', "D", "", 0, false },
        { 'E', "E", "", 1, false }, { 'E', "F", "", -32768, false },
        { 'E', "G", "", 1, false }, { 'E', "H", "", 12, true } } },
    { "a name may follow a value directly",
      "FML 18FMR 19\n",
      { { 'E', "FML", "", 18, false }, { 'E', "FMR", "", 19, false } } },
    { "a name needs whitespace before its value: FML-5 is one word",
      "FML-5 6",
      { { 'E', "FML-5", "", 6, true } } },
    { "a last value with no line end sets the indicator as it is read",
      "FML 18",
      { { 'E', "FML", "", 18, true } } },
    { "a final line end keeps the indicator clear until the next read fails",
      "FML 18\n",
      { { 'E', "FML", "", 18, false }, { 'E', "FML", "", 18, true },
        { 'H', "FML", OLD_NAME, 0, true } } },
    { "an empty file: nothing is stored and the indicator is set",
      "",
      { { 'H', OLD_NAME, OLD_NAME, 0, true }, { 'E', OLD_NAME, "", OLD_VALUE, true } } },
    { "whitespace only: the same as an empty file",
      " \r\n\t",
      { { 'E', OLD_NAME, "", OLD_VALUE, true } } },
    { "a header missing its second word keeps that store",
      "stereo",
      { { 'H', "stereo", OLD_NAME, 0, true } } },
    { "a name at the end of the file leaves the value alone",
      "FML",
      { { 'E', "FML", "", OLD_VALUE, true } } },
    { "a token longer than 9 bytes is read whole and its first 9 kept",
      "ABCDEFGHIJKLMNOP 5 stereophonic onwards",
      { { 'E', "ABCDEFGHI", "", 5, false }, { 'H', "stereopho", "onwards", 0, true } } },
};

std::string visible(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        char hex[8];
        snprintf(hex, sizeof hex, c < 0x20 || c > 0x7e ? "\\x%02x" : "%c", c);
        out += hex;
    }
    return out;
}

class reader : public testing::TestWithParam<reader_case> {};

TEST_P(reader, stores_and_end_of_file)
{
    const reader_case &c = GetParam();
    std::string input = c.input;
    mix_stream = input.empty() ? fopen("/dev/null", "rb")
                               : fmemopen(&input[0], input.size(), "rb");
    ASSERT_NE(nullptr, mix_stream);

    char first[TOKEN_SIZE], second[TOKEN_SIZE];
    strcpy(first, OLD_NAME);
    strcpy(second, OLD_NAME);
    int16_t value = OLD_VALUE;
    int n = 0;
    for (const step &s : c.steps) {
        SCOPED_TRACE("read " + std::to_string(++n) + " of \"" + visible(c.input) + "\"");
        if (s.op == 'H') {
            read_header(first, second);
            EXPECT_STREQ(s.second, second);
        } else {
            read_entry(first, &value);
            EXPECT_EQ(s.value, value);
        }
        EXPECT_STREQ(s.first, first);
        EXPECT_EQ(s.eof, feof(mix_stream) != 0);
    }
    fclose(mix_stream);
    mix_stream = nullptr;
}

INSTANTIATE_TEST_SUITE_P(cases, reader, testing::ValuesIn(CASES));

TEST(names_match, folds_only_a_to_z)
{
    const struct {
        const char *a, *b;
        bool match;
    } rows[] = {
        { "stereo", "STEREO", true }, { "On", "on", true },
        { "CdRoMl", "CDROML", true }, { "", "", true },
        { "FM", "FML", false },       { "FML", "FM", false },
        { "FML", "FMR", false },      { "\xe9", "\xc9", false },
        { "[", "{", false },          { "@", "`", false },
        { "\xff", "\xff", true },
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.match, names_match(row.a, row.b))
            << '"' << visible(row.a) << "\" vs \"" << visible(row.b) << '"';
}

} // namespace
