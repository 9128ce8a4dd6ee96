#pragma once

// Which number formats turn a number into a date, a time or a duration, as
// spreadsheet readers usually decide: the built-in date formats, and any
// custom code whose first section uses a date or time letter outside quoted
// text, escapes and bracketed locale or colour tags.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::excel::xlsx {

enum class NumberFormatClass : std::uint8_t { number, date_time, duration };

// The code of a built-in format id that has a fixed code; nullopt otherwise.
std::optional<std::string_view> builtin_number_format(std::uint32_t id);

// Built-in ids 14-22 and 45-47 and the East Asian date ids 27-36 and 50-58.
NumberFormatClass classify_builtin_number_format(std::uint32_t id);
NumberFormatClass classify_number_format_code(std::string_view code);

} // namespace orvane::excel::xlsx
