// One table-driven gtest case: a row of a table becomes a test named
// SUITE.NAME whose body is a callable holding the row. gtest's own
// RegisterTest wants a factory returning a fresh Test; this keeps that
// wrapping in one place.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

template <class Body> struct case_test : testing::Test {
    explicit case_test(Body body) : body(std::move(body)) {}
    void TestBody() override { body(); }
    Body body;
};

// register_case(SUITE, NAME, BODY): BODY is copied into each run of the test.
template <class Body>
void register_case(const char *suite, const std::string &name, Body body,
                   const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, file, line,
                          [body]() -> testing::Test * { return new case_test<Body>(body); });
}
