#pragma once

// One instructor's settlement statement as a one-sheet workbook, its file
// name, and free names for many statements saved into one folder.

#include "common/dates.h"
#include "common/progress.h"
#include "domain/settlement.h"
#include "excel/xlsx/new_workbook.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

inline constexpr std::array<std::string_view, 7> HEADERS{
    "대상월", "고용 공제", "고용 납부", "고용 차액", "산재 공제", "산재 납부", "산재 차액",
};

// The organisation line appears only when the name is not blank.
xlsx::NewWorkbook settlement_statement_workbook(const domain::SettlementStatement& statement,
                                                std::string_view organization_name, const Date& issue_date);
void write_settlement_statement(const std::filesystem::path& output_path, const domain::SettlementStatement& statement,
                                std::string_view organization_name, const Date& issue_date);

// "보험료정산명세서_<name made safe>_<YYYY-MM-DD>.xlsx".
std::string settlement_filename(std::string_view name, const Date& issue_date);

// `file_name` inside `folder`, or the first of "<stem>_2<suffix>",
// "<stem>_3<suffix>", ... at which no file exists. "unsafe_output_filename"
// for a name that would leave the folder.
std::filesystem::path unique_file_path(const std::filesystem::path& folder, std::string_view file_name);

// Writes the statements `next_batch` hands out, batch after batch until it
// hands out none, into `folder` under unique_file_path's free names, chosen
// in the order handed out (namesakes get _2, _3 in that order, across
// batches too), never over a file; each is whole or absent whatever happens.
// The batches are asked for on the calling thread, the next while other
// threads write one. `total` is how many there are in all, for `progress`.
// Stops between two files once `progress` is cancelled, keeping those
// written. Returns how many were written.
using StatementBatchSource = std::function<std::vector<domain::SettlementStatement>()>;
std::size_t write_settlement_statements(const std::filesystem::path& folder, std::size_t total,
                                        const StatementBatchSource& next_batch, std::string_view organization_name,
                                        const Date& issue_date, Progress& progress);

} // namespace orvane::excel
