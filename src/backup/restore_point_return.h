#pragma once

// Going back to a restore point: the state the point holds replaces the
// register through the same checked replacement a restore uses, after a
// point of the current state was made, so that going back is undone the
// same way.

#include "backup/register_replacement.h"
#include "common/progress.h"
#include "storage/repository.h"
#include "storage/restore_points.h"

#include <optional>

namespace orvane::backup {

// The steps of going back as its Progress tells them. It may stop after
// reading the point and after writing and checking its state; then the
// register is untouched and the point of the current state made for it is
// removed again.
enum class ReturnStage {
    read_point,
    check_image,
    replace, // from the move on, going back goes to its end
    count,
};

struct RestorePointReturn {
    // The point of the state just left.
    storage::RestorePoint point_before;
    int schema_version = 0;
};

// A register too damaged to be copied as a point: only a restore from a
// backup replaces it.
inline constexpr const char* RETURN_SOURCE_DAMAGED = "restore_point_return_source_damaged";

// Replaces the register with the state `point` holds, brought to this
// version's schema. A point that cannot be read is "restore_point_invalid";
// one that fails its checks "backup_database_invalid" or
// "backup_schema_unsupported"; a point of the current state that cannot be
// made, or a register that keeps none, stops it with a RestorePointError
// (RETURN_SOURCE_DAMAGED when the register no longer opens).
// Until the move nothing changes;
// after it, a failure puts the state just left back.
RestorePointReturn return_to_restore_point(const storage::InsuranceRepository& repository,
                                           const storage::RestorePoint& point, const StepHook& before_step = {},
                                           Progress* progress = nullptr);

} // namespace orvane::backup
