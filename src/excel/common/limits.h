#pragma once

#include <cstdint>

namespace orvane::excel {

// What a workbook from the user's disk may be before a cell is looked at.
constexpr std::uint64_t MAX_INPUT_BYTES = 20'971'520;
constexpr std::uint64_t MAX_UNCOMPRESSED_BYTES = 104'857'600;
constexpr std::uint64_t MAX_ZIP_ENTRIES = 5000;
constexpr double MAX_COMPRESSION_RATIO = 200;
constexpr std::uint32_t MAX_WORKSHEETS = 10;
constexpr std::uint32_t MAX_ROWS = 100'000;
constexpr std::uint32_t MAX_COLUMNS = 200;

} // namespace orvane::excel
