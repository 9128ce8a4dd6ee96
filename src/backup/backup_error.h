#pragma once

#include "common/coded_error.h"
#include "common/internal_error.h"

#include <exception>
#include <utility>

namespace orvane::backup {

// Every failure of sealing, opening, creating or restoring a backup. Its code
// never carries a file name, a password or any content.
class BackupError : public CodedError {
  public:
    using CodedError::CodedError;
};

// Runs one step of a backup or a restore: a BackupError passes as it is and
// a failure beneath becomes `code`. Most steps take any std::exception: the
// database and the protector fail with types of their own, and so does the
// allocator.
template <typename Failure = std::exception, typename Step>
auto as_backup_error(const char* code, Step&& step) -> decltype(std::forward<Step>(step)())
{
    return as_coded_error<BackupError, Failure>(code, std::forward<Step>(step));
}

} // namespace orvane::backup
