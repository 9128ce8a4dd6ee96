#pragma once

// The two ways tests check the code of a failure: EXPECT_CODE for one
// statement, code_of for tables of cases.

#include "common/coded_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Expects `statement` to throw an `Error` with exactly `expected_code`; any
// other exception fails the test.
#define EXPECT_ERROR_CODE(Error, statement, expected_code)                                                             \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
            ADD_FAILURE() << "no error; expected " << (expected_code);                                                 \
        } catch (const Error& error_) {                                                                                \
            EXPECT_EQ(error_.code(), (expected_code));                                                                 \
        }                                                                                                              \
    } while (false)

// The same for a CodedError of any subsystem.
#define EXPECT_CODE(statement, expected_code) EXPECT_ERROR_CODE(::orvane::CodedError, statement, expected_code)

namespace orvane::testing {

// The code of the `Error` that `action` throws, or "no error". Any other
// exception escapes, so a test that names a subsystem's error type fails on
// another subsystem's.
template <typename Error = CodedError> std::string code_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.code();
    }
    return "no error";
}

} // namespace orvane::testing
