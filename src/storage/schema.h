#pragma once

#include "common/coded_error.h"

#include <cstdint>

namespace orvane::storage {

class Connection;

inline constexpr int SCHEMA_VERSION = 9;
// "KSTR" read as a big-endian 32-bit integer.
inline constexpr std::int32_t APPLICATION_ID = 1263752274;

// "unsupported_schema_version" or "schema_initialization_failed"; the latter
// is thrown nested (std::throw_with_nested) around the engine's error.
class SchemaError : public CodedError {
  public:
    using CodedError::CodedError;
};

// PRAGMA user_version of the database behind `connection`.
int read_user_version(Connection& connection);

// Throws SchemaError "unsupported_schema_version" for a version this program
// cannot bring to SCHEMA_VERSION (a later one, or a negative one).
void refuse_unsupported_version(int version);

// Brings the database behind `connection` (in autocommit mode) to
// SCHEMA_VERSION, one committed transaction per step, then rewrites in this
// build's text, in one more, whatever an earlier release wrote in another
// spelling (schema_definitions.h). Returns after a read of the schema when
// there is nothing to do. A database of a later version is refused untouched.
void initialize_schema(Connection& connection);

// The steps alone up to `target_version` (at most SCHEMA_VERSION): the
// schema exactly as an earlier release of this program left it.
void initialize_schema_to(Connection& connection, int target_version);

} // namespace orvane::storage
