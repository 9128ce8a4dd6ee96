#pragma once

// Writes instructors rows in the caller's write session, the INSERT prepared
// once however many rows follow: one registration, an import of many, or a
// register filled in one go. The row alone: no checks of the profile and no
// audit event, those are the store's part.

#include "storage/crypto.h"
#include "storage/models.h"
#include "storage/sqlite.h"
#include "storage/write_session.h"

#include <cstdint>
#include <string>

namespace orvane::storage {

class InstructorRowWriter {
  public:
    InstructorRowWriter(WriteSession& session, const DataProtector& protector);

    // The row protected and inserted; returns its id. The first row records
    // the register's key check when it has none, so no protected row is
    // stored under a key nothing checks.
    std::int64_t insert(const InstructorCreate& value);

  private:
    Connection& connection_;
    const DataProtector& protector_;
    std::string now_;
    Statement insert_;
    bool key_check_recorded_ = false;
};

} // namespace orvane::storage
