#pragma once

#include "common/coded_error.h"

namespace orvane::domain {

// Every business validation failure. Its code never carries personal data.
class DomainError : public CodedError {
  public:
    using CodedError::CodedError;
};

} // namespace orvane::domain
