#pragma once

#include "common/coded_error.h"

namespace orvane::excel {

// Every refusal of a workbook or of a value in it. Only the code travels:
// never a file name, a cell address or a cell's content.
class ExcelFormatError : public CodedError {
  public:
    using CodedError::CodedError;
};

} // namespace orvane::excel
