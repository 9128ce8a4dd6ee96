/*
 * Pairs each disk fault with its stable code and keeps both.
 */
#include "common/disk_error.h"

namespace orvane {

DiskError::DiskError(DiskFault fault)
    : CodedError(fault == DiskFault::full ? "disk_full" : "folder_not_writable"), fault_(fault)
{
}

} // namespace orvane
