/*
 * Exercises a read that is started ahead of need and whose rows are handed over at most once. The
 * first two tests wait on a promise set inside the reading function before they take the rows, so
 * the result depends on what was committed and not on timing. The last test looks for the same
 * freshness through the instructor page.
 */
#include "ui/common/early_read.h"

#include "storage/instructor_listing.h"
#include "support/page_fixture.h"
#include "ui/pages/instructor_page.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

namespace orvane::ui {
namespace {

using Listings = std::vector<storage::InstructorListing>;

class EarlyReadTest : public testing::PageTest {
  protected:
    // Reads every instructor and tells `done` when it has.
    EarlyRead<Listings> listing_read(std::promise<void>& done)
    {
        // The lambda holds `done` by reference, so the promise must outlive the read; the tests
        // declare it first and it is destroyed last. A promise can be set only once, so each read
        // needs its own.
        return EarlyRead<Listings>(&repo(), [&done](storage::Connection& connection) {
            Listings listings = storage::list_instructor_listings(connection);
            done.set_value();
            return listings;
        });
    }
};

TEST_F(EarlyReadTest, RowsAreTakenOnceWhileTheRegisterIsAsTheyWereRead)
{
    add_instructor("김하늘");
    std::promise<void> done;
    EarlyRead<Listings> read = listing_read(done);
    done.get_future().wait();
    const std::optional<Listings> rows = read.take();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(read.take(), std::nullopt) << "a second show reads for itself";
}

TEST_F(EarlyReadTest, ACommitSinceTheReadDropsTheRows)
{
    add_instructor("김하늘");
    std::promise<void> done;
    EarlyRead<Listings> read = listing_read(done);
    done.get_future().wait();
    // This commit falls after the wait, so the rows already read hold one instructor while the
    // register holds two.
    add_instructor("이서준", "방과후 수학", "910202-1234567");
    std::optional<storage::ReadSession> session;
    EXPECT_EQ(read.take(session), std::nullopt);
    ASSERT_TRUE(session.has_value()) << "the page reads anew on the session the early read ran on";
    EXPECT_EQ(storage::list_instructor_listings(*session).size(), 2u);
}

TEST_F(EarlyReadTest, AFailedReadOrNoRepositoryGivesNothing)
{
    // The exception thrown inside the reading function does not come out of take(), which gives an
    // empty result instead.
    EarlyRead<Listings> failing(&repo(), [](storage::Connection&) -> Listings { throw std::runtime_error("lost"); });
    EXPECT_EQ(failing.take(), std::nullopt);
    EarlyRead<Listings> without(
        nullptr, [](storage::Connection& connection) { return storage::list_instructor_listings(connection); });
    EXPECT_EQ(without.take(), std::nullopt);
}

TEST_F(EarlyReadTest, TheInstructorListShowsWhatChangedBetweenBuildingThePageAndShowingIt)
{
    add_instructor("김하늘");
    InstructorPage page(&repo(), dialogs_);
    add_instructor("이서준", "방과후 수학", "910202-1234567");
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(testing::row_count(page.controls().table), 2);
    EXPECT_EQ(testing::cell_text(page.controls().table, 1, 1), QStringLiteral("이서준"));
}

} // namespace
} // namespace orvane::ui
