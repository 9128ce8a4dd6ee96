#pragma once

// The lookups on import_batches that preview, approval and cancellation share.

#include "domain/values.h"
#include "platform/crypto.h"
#include "storage/sqlite.h"
#include "workflows/insurance_type.h"

#include <cstdint>
#include <optional>

namespace orvane::workflows {

// The highest id among the counting ("imported") batches of the insurance and month.
std::optional<std::int64_t> active_notice_batch_id(storage::Connection& connection, InsuranceType insurance,
                                                   const domain::YearMonth& month);

// Whether a batch of any status holds this very file for the insurance and month.
bool notice_file_already_imported(storage::Connection& connection, InsuranceType insurance,
                                  const domain::YearMonth& month, const platform::Sha256Digest& file_fingerprint);

} // namespace orvane::workflows
