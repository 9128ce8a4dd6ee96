#pragma once

// The period summary workbook: per instructor and month, per instructor over
// all time, and per month.

#include "domain/settlement.h"

#include <filesystem>

namespace orvane::excel {

// Saves atomically; a failed save leaves no file and the error passes on.
void write_period_summary(const std::filesystem::path& output_path, const domain::PeriodSummary& summary);

} // namespace orvane::excel
