#pragma once

// Which files of the register this process holds open. On Windows a file
// held open cannot be replaced, so whatever holds the register between
// actions would make a restore fail there.

#include <filesystem>

namespace orvane::testing {

// Descriptors of this process open on the database or its -wal and -shm;
// -1 where the system does not list them.
int descriptors_on(const std::filesystem::path& database);

} // namespace orvane::testing
