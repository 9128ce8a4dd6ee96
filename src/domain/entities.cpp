/*
 * Maps occupation codes and instructor statuses to and from their stored forms and checks the
 * entities' rules. Each validate() throws a DomainError at the first rule broken and changes
 * nothing, so the order of the tests decides which code a caller sees when several fields are
 * wrong.
 */
#include "domain/entities.h"

#include "common/text.h"
#include "domain/errors.h"

namespace orvane::domain {

namespace {

constexpr std::size_t MAX_FIELD_LENGTH = 100;

} // namespace

// An enum with a fixed underlying type can hold any int through a cast, so the value has to be
// compared with the known codes.
bool is_known_occupation_code(OccupationCode code)
{
    return code == OccupationCode::AFTER_SCHOOL_INSTRUCTOR ||
           code == OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR;
}

OccupationCode occupation_code_from_int(std::int64_t value)
{
    if (value == 951)
        return OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    if (value == 981)
        return OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR;
    throw DomainError("invalid_occupation_code");
}

int occupation_code_value(OccupationCode code)
{
    return static_cast<int>(code);
}

std::string_view instructor_status_text(InstructorStatus status)
{
    switch (status) {
    case InstructorStatus::ACTIVE:
        return "active";
    case InstructorStatus::ENDED:
        return "ended";
    case InstructorStatus::INACTIVE:
        return "inactive";
    }
    // Reached only when `status` holds a value that is none of the enumerators.
    throw DomainError("invalid_instructor_status");
}

InstructorStatus instructor_status_from_text(std::string_view text)
{
    if (text == "active")
        return InstructorStatus::ACTIVE;
    if (text == "ended")
        return InstructorStatus::ENDED;
    if (text == "inactive")
        return InstructorStatus::INACTIVE;
    throw DomainError("invalid_instructor_status");
}

void InstructorProfile::validate() const
{
    if (text::is_blank(name) || text::is_blank(resident_number) || text::is_blank(course))
        throw DomainError("required_instructor_field_missing");
    // Lengths are counted in code points, not bytes: a name of 100 Hangul syllables takes 300
    // bytes and still passes.
    if (text::code_point_length(name) > MAX_FIELD_LENGTH || text::code_point_length(course) > MAX_FIELD_LENGTH)
        throw DomainError("instructor_field_too_long");
    if (!birth_date.ok())
        throw DomainError("invalid_birth_date");
    if (qualification_date && !qualification_date->ok())
        throw DomainError("invalid_qualification_date");
    if (!contract_start.ok())
        throw DomainError("invalid_contract_start");
    if (contract_end && !contract_end->ok())
        throw DomainError("invalid_contract_end");
    // Both dates have passed ok() by now, so the comparison is between real dates. A contract may
    // end on the day it starts.
    if (contract_end && *contract_end < contract_start)
        throw DomainError("contract_end_before_start");
    if (!is_known_occupation_code(occupation_code))
        throw DomainError("invalid_occupation_code");
    // Only code 951 demands a qualification date; for 981 it may be absent, but if given it must
    // still be a real date.
    if (occupation_code == OccupationCode::AFTER_SCHOOL_INSTRUCTOR && !qualification_date)
        throw DomainError("qualification_date_required_for_951");
    if (status != InstructorStatus::ACTIVE && status != InstructorStatus::ENDED && status != InstructorStatus::INACTIVE)
        throw DomainError("invalid_instructor_status");
    // The rule runs one way: an instructor with another status may have an end date too.
    if (status == InstructorStatus::ENDED && !contract_end)
        throw DomainError("ended_instructor_requires_contract_end");
}

void MonthlyPayment::validate() const
{
    if (instructor_id <= 0)
        throw DomainError("invalid_instructor_id");
}

void ExpenseRatePeriod::validate() const
{
    if (id && *id <= 0)
        throw DomainError("invalid_expense_rate_id");
    // Equal months are allowed and make a period of one month.
    if (effective_to && *effective_to < effective_from)
        throw DomainError("expense_rate_period_reversed");
}

bool ExpenseRatePeriod::applies_to(const YearMonth& target) const
{
    // Both ends are inclusive and a missing end leaves the period open: March to May covers May
    // but not June.
    return effective_from <= target && (!effective_to || target <= *effective_to);
}

} // namespace orvane::domain
