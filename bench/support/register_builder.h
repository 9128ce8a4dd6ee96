#pragma once

// A populated register for the benchmarks: instructors with protected
// fields, a payment line per instructor and month, one employment and one
// industrial notice batch per month linked to everyone, manual entries for
// one instructor-month in six, an opening balance for one instructor in
// five and one expense rate. 5,000 x 36 is the size the goals are set for.

#include "storage/repository.h"

namespace orvane::bench {

struct RegisterSize {
    int instructors = 5000;
    int months = 36; // from 2023-01 on
};

// Fills the freshly initialised register behind `repository` in one transaction.
void fill_register(const storage::InsuranceRepository& repository, RegisterSize size = {});

} // namespace orvane::bench
