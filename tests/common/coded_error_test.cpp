/*
 * Checks that an error made from a code returns it unchanged from both code() and what(), and
 * which strings pass as codes.
 */
#include "common/coded_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodedError, WhatIsTheCode)
{
    const orvane::CodedError error("invalid_year_month");
    EXPECT_EQ(error.code(), "invalid_year_month");
    EXPECT_STREQ(error.what(), "invalid_year_month");
}

TEST(CodedError, CodeShape)
{
    struct Case {
        std::string code;
        bool shaped;
    };
    // A code is 1 to 64 characters, starts with a lowercase letter and goes on with lowercase
    // letters, digits or underscores: "a" plus 63 more passes, plus 64 fails.
    const Case cases[] = {
        {"a", true},
        {"month_is_closed", true},
        {"x9_", true},
        {"a" + std::string(63, 'b'), true},
        {"a" + std::string(64, 'b'), false},
        {"", false},
        {"_leading", false},
        {"9lives", false},
        {"Capital", false},
        {"with space", false},
        {"dash-ed", false},
        {"\xea\xb0\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orvane::is_code_shaped(c.code), c.shaped) << c.code;
}

} // namespace
