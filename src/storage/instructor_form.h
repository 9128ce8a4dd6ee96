#pragma once

// How an instructor profile becomes the stored form, and the identity by
// which bulk registration recognises someone already registered.

#include "domain/entities.h"
#include "storage/models.h"

#include <compare>
#include <string>
#include <string_view>

namespace orvane::storage {

// A 981 instructor never keeps a qualification date or any of the three
// insurance flags, whatever the profile holds.
InstructorCreate instructor_create_from_profile(const domain::InstructorProfile& profile);

// The same person may be registered once per occupation code.
struct InstructorIdentity {
    std::string resident_digits; // the resident number's decimal digits, in ASCII
    int occupation_code = 0;

    friend bool operator==(const InstructorIdentity&, const InstructorIdentity&) = default;
    friend auto operator<=>(const InstructorIdentity&, const InstructorIdentity&) = default;
};

InstructorIdentity instructor_identity(std::string_view resident_number, int occupation_code);

} // namespace orvane::storage
