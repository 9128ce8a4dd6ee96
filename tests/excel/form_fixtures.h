#pragma once

// The three data-entry forms laid out as the program writes them, as plain
// fixture sheets a test can alter cell by cell, and a way to type into a
// written form the way the office would.

#include "domain/instructor_record.h"
#include "excel/xlsx/cell_value.h"
#include "workbook_fixture.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvane::testing {

FixtureSheet instructor_bulk_form();
FixtureSheet monthly_payment_form(const std::string& target_month);
FixtureSheet opening_balance_form();

// Instructors as the register lists them, numbered from 1.
std::vector<domain::InstructorRecord> registered_instructors();

struct TypedCell {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    excel::xlsx::CellValue value;
};

// Loads the form, sets the cells and saves it again in place.
void type_into(const std::filesystem::path& form, const std::vector<TypedCell>& cells);

} // namespace orvane::testing
