#pragma once

// What a cell holds, as the reader delivers it and the editor accepts it.

#include <cstdint>
#include <string>

namespace orvane::excel::xlsx {

enum class CellKind : std::uint8_t {
    empty,
    boolean,
    integer,
    real,
    decimal, // an exact decimal, held as its canonical text (never read from a file)
    text,
    date_time, // a number whose format is a date format
    date,
    time,     // time of day
    duration, // a number whose format counts elapsed time
    error,    // "#N/A" and the like, held as its text
};

enum class FormulaKind : std::uint8_t { none, ordinary, shared, array };

struct CellValue {
    CellKind kind = CellKind::empty;
    bool boolean = false;
    std::int64_t integer = 0;
    // real; the date kinds as their serial day number of the 1900 date system
    // (a duration in days)
    double number = 0;
    // text, error, decimal
    std::string text;

    static CellValue of_boolean(bool value) { return {CellKind::boolean, value, 0, 0, {}}; }
    static CellValue of_integer(std::int64_t value) { return {CellKind::integer, false, value, 0, {}}; }
    static CellValue of_real(double value) { return {CellKind::real, false, 0, value, {}}; }
    static CellValue of_text(std::string value) { return {CellKind::text, false, 0, 0, std::move(value)}; }
    static CellValue of_error(std::string value) { return {CellKind::error, false, 0, 0, std::move(value)}; }
    static CellValue of_serial(CellKind kind, double serial) { return {kind, false, 0, serial, {}}; }

    bool is_empty() const { return kind == CellKind::empty; }
    friend bool operator==(const CellValue&, const CellValue&) = default;
};

} // namespace orvane::excel::xlsx
