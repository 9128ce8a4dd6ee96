/*
 * Inserts instructors rows through one prepared statement, protecting the fields and making sure
 * the key check is stored before the row goes in.
 */
#include "storage/instructor_rows.h"

#include "storage/instructor_protection.h"
#include "storage/key_check.h"
#include "storage/repository.h"

namespace orvane::storage {

InstructorRowWriter::InstructorRowWriter(WriteSession& session, const DataProtector& protector)
    : connection_(session), protector_(protector), now_(session.now()),
      insert_(connection_.prepare(instructor_insert_sql()))
{
}

std::int64_t InstructorRowWriter::insert(const InstructorCreate& value)
{
    const ProtectedInstructorFields fields = protect_instructor_fields(protector_, value);
    // The flag spares later rows the settings lookup. It is set after the call, so a throw leaves
    // it false.
    if (!key_check_recorded_) {
        record_key_check(connection_, protector_, now_);
        key_check_recorded_ = true;
    }
    insert_.reset();
    insert_.bind(bind_instructor_row(insert_, fields, value), now_);
    insert_.run();
    return connection_.last_insert_rowid();
}

} // namespace orvane::storage
