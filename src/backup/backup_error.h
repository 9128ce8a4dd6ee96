#pragma once

#include "common/coded_error.h"

namespace orvane::backup {

// Every failure of sealing, opening, creating or restoring a backup. Its code
// never carries a file name, a password or any content.
class BackupError : public CodedError {
  public:
    using CodedError::CodedError;
};

} // namespace orvane::backup
