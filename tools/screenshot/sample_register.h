#pragma once

#include "storage/repository.h"

namespace orvane::tools {

// Fills an empty register with a few fictional instructors, two months of
// payments and an expense rate, so that tables and hints show content.
void fill_sample_register(const storage::InsuranceRepository& repository);

} // namespace orvane::tools
