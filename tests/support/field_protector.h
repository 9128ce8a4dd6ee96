#pragma once
// The field protector a test's data folder uses: a key file of the test's own
// on POSIX, so that tests can also play another user with another key;
// DPAPI on Windows, as the program uses there (one Windows user, one key).

#include "storage/crypto.h"

#include <filesystem>
#include <memory>

namespace orvane::testing {

inline std::shared_ptr<const storage::DataProtector>
field_protector([[maybe_unused]] const std::filesystem::path& key_file)
{
#ifdef _WIN32
    return std::make_shared<storage::WindowsDpapiProtector>();
#else
    return std::make_shared<storage::UserKeyFileProtector>(key_file);
#endif
}

} // namespace orvane::testing
