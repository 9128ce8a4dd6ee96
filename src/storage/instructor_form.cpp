/*
 * Turns an instructor profile into the record to be stored, and a resident number with its
 * occupation code into a key for comparing people. Dates become text on the way, and the
 * early-childhood occupation code blanks the fields that such an instructor does not keep.
 */
#include "storage/instructor_form.h"

#include "common/dates.h"
#include "common/text.h"

namespace orvane::storage {

namespace {

std::optional<std::string> optional_date_text(const std::optional<Date>& date)
{
    // An absent date stays absent and does not become an empty text.
    if (!date)
        return std::nullopt;
    return format_date(*date);
}

} // namespace

InstructorCreate instructor_create_from_profile(const domain::InstructorProfile& profile)
{
    // Decides four fields below: the qualification date is dropped and the three flags are forced
    // to false.
    const bool early_childhood = profile.occupation_code == domain::OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR;
    return InstructorCreate{
        .name = profile.name,
        .resident_number = profile.resident_number,
        .birth_date = format_date(profile.birth_date),
        .course = profile.course,
        .occupation_code = domain::occupation_code_value(profile.occupation_code),
        .qualification_date = early_childhood ? std::nullopt : optional_date_text(profile.qualification_date),
        .contract_start = format_date(profile.contract_start),
        .contract_end = optional_date_text(profile.contract_end),
        .employment_worker_ledger_no = profile.employment_worker_ledger_no,
        .industrial_worker_ledger_no = profile.industrial_worker_ledger_no,
        .employment_insured = !early_childhood && profile.employment_insured,
        .industrial_insured = !early_childhood && profile.industrial_insured,
        .employment_loss_reported = !early_childhood && profile.employment_loss_reported,
        .status = std::string(domain::instructor_status_text(profile.status)),
    };
}

// Separators and spaces do not count: "12-34" and "1234" give the same digits. The length is not
// checked, and a number without digits gives an empty text, so two of those under one occupation
// code compare equal.
InstructorIdentity instructor_identity(std::string_view resident_number, int occupation_code)
{
    // Full-width digits typed into a template are the same digits, so they
    // are folded to ASCII before everything else is dropped.
    std::string digits;
    for (char c : text::to_ascii_digits(resident_number)) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    return InstructorIdentity{.resident_digits = std::move(digits), .occupation_code = occupation_code};
}

} // namespace orvane::storage
