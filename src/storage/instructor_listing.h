#pragma once

// The register as lists need it: every instructor's clear columns and the
// protected fields a list shows, unprotected only when asked. A full read
// through the instructor store unprotects five fields per instructor, which
// for a large register costs more than all the money queries together.

#include "common/hex.h"
#include "storage/crypto.h"
#include "storage/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::storage {

struct InstructorListing {
    std::int64_t id = 0;
    std::string course;
    int occupation_code = 951;
    std::optional<std::string> qualification_date;
    std::string contract_start;
    std::optional<std::string> contract_end;
    bool employment_insured = false;
    bool industrial_insured = false;
    bool employment_loss_reported = false;
    std::string status;
    // Still protected, under encryption_version.
    Bytes name_ciphertext;
    Bytes birth_date_ciphertext;
    Bytes employment_worker_ledger_no_ciphertext;
    Bytes industrial_worker_ledger_no_ciphertext;
    int encryption_version = 0;
};

// Every instructor, ascending id.
std::vector<InstructorListing> list_instructor_listings(Connection& connection);

// One protected field of `instructor`, such as &InstructorListing::birth_date_ciphertext,
// unprotected. Fails with the protector's code when it cannot be.
std::string listed_field(const DataProtector& protector, const InstructorListing& instructor,
                         Bytes InstructorListing::*field);
std::string listed_name(const DataProtector& protector, const InstructorListing& instructor);

} // namespace orvane::storage
