#pragma once

#include "common/coded_error.h"

namespace orvane {

// Why the disk refused a write, when the reason is the disk's and not the
// input's.
enum class DiskFault {
    full,         // no room left (or no room for a file that large)
    not_writable, // a read-only folder or drive, or one this user may not write
};

// A write refused by the disk. The file layer and the database wrapper raise
// it where the system reports it, and every boundary passes it on as it is:
// what the user must do about it is the same whatever the operation was.
class DiskError : public CodedError {
  public:
    explicit DiskError(DiskFault fault);

    DiskFault fault() const noexcept { return fault_; }

  private:
    DiskFault fault_;
};

} // namespace orvane
