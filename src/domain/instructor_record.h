#pragma once

// The records that the register gives back and both the workbook writers and
// the workflows take. Dates and months are in their stored text forms
// ("YYYY-MM-DD", "YYYY-MM"); timestamps are UTC texts in the register's
// form (storage::utc_text).

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::domain {

// An instructor as read back, with the protected fields already unprotected.
struct InstructorRecord {
    std::int64_t id = 0;
    std::string name;
    std::string resident_number;
    std::string birth_date;
    std::string course;
    int occupation_code = 951;
    std::optional<std::string> qualification_date;
    std::string contract_start;
    std::optional<std::string> contract_end;
    std::string employment_worker_ledger_no;
    std::string industrial_worker_ledger_no;
    bool employment_insured = false;
    bool industrial_insured = true;
    bool employment_loss_reported = false;
    std::string status;
    std::string created_at;
    std::string updated_at;
};

// The largest magnitude of an opening balance, either sign.
inline constexpr std::int64_t MAX_OPENING_BALANCE_MAGNITUDE = 2'000'000'000;

} // namespace orvane::domain
