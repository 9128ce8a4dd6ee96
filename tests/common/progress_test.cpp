#include "common/progress.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A stop and the point from which the work must go on are settled in one
// step: whichever comes first holds, and the other gives way.
TEST(Progress, AStopAndTheStartOfFinishingExcludeEachOther)
{
    Progress stopped_first;
    stopped_first.cancel();
    EXPECT_FALSE(stopped_first.begin_finishing());
    EXPECT_TRUE(stopped_first.cancelled());
    EXPECT_FALSE(stopped_first.finishing());
    EXPECT_THROW(stopped_first.stop_if_asked(), WorkStopped);

    Progress finishing_first;
    EXPECT_TRUE(finishing_first.begin_finishing());
    finishing_first.cancel();
    EXPECT_FALSE(finishing_first.cancelled());
    EXPECT_TRUE(finishing_first.finishing());
    EXPECT_NO_THROW(finishing_first.stop_if_asked());
    // Asked again, finishing still holds.
    EXPECT_TRUE(finishing_first.begin_finishing());
}

} // namespace
} // namespace orvane
