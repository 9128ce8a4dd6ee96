#pragma once

// The instructors row, described once: each column with whether it is
// protected and the member it fills in the record, the storage form and the
// listing. The select lists, the protected-column list, the row readers and
// the INSERT and UPDATE are all made from this table, so no column order is
// kept in step by hand.

#include "common/hex.h"
#include "domain/instructor_record.h"
#include "storage/instructor_listing.h"
#include "storage/models.h"
#include "storage/sqlite.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace orvane::storage {

template <typename Owner>
using InstructorMember = std::variant<std::monostate, std::int64_t Owner::*, int Owner::*, bool Owner::*,
                                      std::string Owner::*, std::optional<std::string> Owner::*, Bytes Owner::*>;

struct InstructorColumn {
    std::string_view name;
    // Stored as the protector's bytes of the text, under encryption_version.
    bool is_protected = false;
    InstructorMember<domain::InstructorRecord> record;
    // The value written by insert and update; absent for the columns the
    // store fills itself (id, encryption_version, the timestamps).
    InstructorMember<InstructorCreate> create;
    // Protected columns the listing keeps still protected.
    InstructorMember<InstructorListing> listing;
};

using domain::InstructorRecord;

inline constexpr std::array<InstructorColumn, 18> INSTRUCTOR_COLUMNS = {{
    {"id", false, &InstructorRecord::id, {}, &InstructorListing::id},
    {"name_encrypted", true, &InstructorRecord::name, &InstructorCreate::name, &InstructorListing::name_ciphertext},
    {"resident_number_encrypted", true, &InstructorRecord::resident_number, &InstructorCreate::resident_number, {}},
    {"birth_date_encrypted", true, &InstructorRecord::birth_date, &InstructorCreate::birth_date,
     &InstructorListing::birth_date_ciphertext},
    {"employment_worker_ledger_no_encrypted", true, &InstructorRecord::employment_worker_ledger_no,
     &InstructorCreate::employment_worker_ledger_no, &InstructorListing::employment_worker_ledger_no_ciphertext},
    {"industrial_worker_ledger_no_encrypted", true, &InstructorRecord::industrial_worker_ledger_no,
     &InstructorCreate::industrial_worker_ledger_no, &InstructorListing::industrial_worker_ledger_no_ciphertext},
    {"encryption_version", false, {}, {}, &InstructorListing::encryption_version},
    {"course", false, &InstructorRecord::course, &InstructorCreate::course, &InstructorListing::course},
    {"occupation_code", false, &InstructorRecord::occupation_code, &InstructorCreate::occupation_code,
     &InstructorListing::occupation_code},
    {"qualification_date", false, &InstructorRecord::qualification_date, &InstructorCreate::qualification_date,
     &InstructorListing::qualification_date},
    {"contract_start", false, &InstructorRecord::contract_start, &InstructorCreate::contract_start,
     &InstructorListing::contract_start},
    {"contract_end", false, &InstructorRecord::contract_end, &InstructorCreate::contract_end,
     &InstructorListing::contract_end},
    {"employment_insured", false, &InstructorRecord::employment_insured, &InstructorCreate::employment_insured,
     &InstructorListing::employment_insured},
    {"industrial_insured", false, &InstructorRecord::industrial_insured, &InstructorCreate::industrial_insured,
     &InstructorListing::industrial_insured},
    {"employment_loss_reported", false, &InstructorRecord::employment_loss_reported,
     &InstructorCreate::employment_loss_reported, &InstructorListing::employment_loss_reported},
    {"status", false, &InstructorRecord::status, &InstructorCreate::status, &InstructorListing::status},
    {"created_at", false, &InstructorRecord::created_at, {}, {}},
    {"updated_at", false, &InstructorRecord::updated_at, {}, {}},
}};

constexpr std::size_t count_protected_columns()
{
    std::size_t count = 0;
    for (const InstructorColumn& column : INSTRUCTOR_COLUMNS)
        count += column.is_protected ? 1 : 0;
    return count;
}

inline constexpr std::size_t PROTECTED_FIELD_COUNT = count_protected_columns();

// The protected columns, in table order.
inline constexpr std::array<std::string_view, PROTECTED_FIELD_COUNT> PROTECTED_INSTRUCTOR_COLUMNS = [] {
    std::array<std::string_view, PROTECTED_FIELD_COUNT> names{};
    std::size_t next = 0;
    for (const InstructorColumn& column : INSTRUCTOR_COLUMNS)
        if (column.is_protected)
            names[next++] = column.name;
    return names;
}();

// The name of the column that fills `member` of the record.
constexpr std::string_view instructor_column_of(InstructorMember<InstructorRecord> member)
{
    for (const InstructorColumn& column : INSTRUCTOR_COLUMNS)
        if (column.record == member)
            return column.name;
    throw "no column fills the member";
}

// "id, name_encrypted, ...": every column in table order, for the record
// reader, which reads result column i as INSTRUCTOR_COLUMNS[i].
const std::string& instructor_select_list();
// The columns the listing reads, in table order.
const std::string& instructor_listing_select_list();

// Fills `member` of `into` from the current row's result column `index` as
// stored (a protected column as its bytes); nothing for an absent member.
template <typename Owner>
void read_instructor_member(const Statement& row, int index, const InstructorMember<Owner>& member, Owner& into)
{
    std::visit(
        [&](auto pointer) {
            if constexpr (!std::is_same_v<decltype(pointer), std::monostate>) {
                auto& field = into.*pointer;
                using Field = std::remove_reference_t<decltype(field)>;
                if constexpr (std::is_same_v<Field, std::int64_t>)
                    field = row.column_int_at(index);
                else if constexpr (std::is_same_v<Field, int>)
                    field = static_cast<int>(row.column_int_at(index));
                else if constexpr (std::is_same_v<Field, bool>)
                    field = row.column_int_at(index) != 0;
                else if constexpr (std::is_same_v<Field, std::string>)
                    field = row.column_text_at(index);
                else if constexpr (std::is_same_v<Field, std::optional<std::string>>)
                    field = row.column_optional_text_at(index);
                else
                    field = row.column_blob_at(index);
            }
        },
        member);
}

} // namespace orvane::storage
