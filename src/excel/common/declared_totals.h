#pragma once

// Checking the totals a sheet declares against the rows read from it.

#include "excel/common/excel_format_error.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

// One amount field of a row record: its name and where the record keeps it.
template <typename Row> struct AmountField {
    std::string_view name;
    std::optional<std::int64_t> Row::*member;
};

using DeclaredTotals = std::map<std::string, std::optional<std::int64_t>, std::less<>>;

// For each field in order: skip it when its declared total is absent, else
// add it over the rows (absent counting 0) and raise "declared_total_mismatch"
// when the sum differs. `declared` holds an entry for every field.
template <typename Row>
void verify_declared_totals(std::span<const Row> rows, const DeclaredTotals& declared,
                            std::span<const AmountField<Row>> fields)
{
    for (const AmountField<Row>& field : fields) {
        const auto entry = declared.find(field.name);
        if (entry == declared.end())
            throw std::logic_error("declared total not listed");
        if (!entry->second)
            continue;
        std::int64_t sum = 0;
        bool overflow = false;
        for (const Row& row : rows)
            overflow = overflow || __builtin_add_overflow(sum, (row.*field.member).value_or(0), &sum);
        if (overflow || sum != *entry->second)
            throw ExcelFormatError("declared_total_mismatch");
    }
}

} // namespace orvane::excel
