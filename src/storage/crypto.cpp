/*
 * Chooses the field protector at compile time, by platform, and hands it out shared and read-only.
 */
#include "storage/crypto.h"

namespace orvane::storage {

std::shared_ptr<const DataProtector> create_default_protector()
{
#ifdef _WIN32
    return std::make_shared<WindowsDpapiProtector>();
#else
    return std::make_shared<UserKeyFileProtector>(default_user_key_file());
#endif
}

} // namespace orvane::storage
