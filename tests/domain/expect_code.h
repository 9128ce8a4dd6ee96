#pragma once

#include "domain/errors.h"

#include <gtest/gtest.h>

// Expects `statement` to throw a DomainError with exactly `expected_code`.
#define EXPECT_DOMAIN_CODE(statement, expected_code)                                                                   \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
            ADD_FAILURE() << "no error; expected " << (expected_code);                                                 \
        } catch (const orvane::domain::DomainError& error_) {                                                          \
            EXPECT_EQ(error_.code(), (expected_code));                                                                 \
        }                                                                                                              \
    } while (false)
