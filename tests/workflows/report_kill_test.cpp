// A monthly report save killed at any moment leaves the earlier output or
// the new one at the output path, never neither, and the next save into the
// folder leaves no temporary behind.

#include "workflows/reporting.h"

#include "excel/common/safe_workbook.h"
#include "ledger_fixture.h"
#include "platform/files.h"
#include "support/source_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvane::workflows {
namespace {

namespace fs = std::filesystem;
using testing::month;

// Puts a finished report for a gross of 100,000 at the output path and then adds a payment of
// 50,000. A report saved after that covers 150,000, so its bytes tell it apart from the earlier
// one.
class ReportKill : public testing::LedgerTest {
  protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        fs::create_directories(dir_ / "out");
        fs::copy_file(orvane::testing::source_file("resources/monthly-report-template-v1.xlsx"), template_path());
        add_rate("0.25", "2024-01");
        const std::int64_t id = add_instructor("김하나");
        pay(id, "2025-03", 0, 0, 100'000);
        generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());
        // Has to be read before any save is killed, since these bytes are what the tests compare
        // with and put back.
        earlier_ = platform::read_file(output_path());
        pay(id, "2025-03", 0, 0, 50'000);
    }

    fs::path template_path() const { return dir_ / "out" / "template.xlsx"; }
    fs::path output_path() const { return dir_ / "out" / "report.xlsx"; }

    // The directory iterator lists dot names too, so a hidden temporary left by a killed save
    // shows up here.
    std::set<std::string> folder_entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / "out"))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Runs `save` in a child process that is killed where `save` kills it or
    // after `delay`; the parent waits for it to die.
    static void killed_while(const std::function<void()>& save, std::optional<std::chrono::milliseconds> delay)
    {
        // The child works on its own copy of memory, so files on disk are the one thing the parent
        // sees of its save. SIGKILL runs no destructor or handler, so the child cannot tidy up
        // after itself.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                save();
            } catch (...) {
                // _exit keeps the child from returning into the test runner and from flushing
                // output buffers copied from the parent. A save that throws ends here with a
                // normal exit, which the WIFSIGNALED check below reports as a failure.
                _exit(1);
            }
            _exit(0);
        }
        // Without a delay the save has to raise the signal itself. With one, the save must still
        // be running when the delay is over.
        if (delay) {
            std::this_thread::sleep_for(*delay);
            kill(child, SIGKILL);
        }
        int status = 0;
        // Blocks until the child is dead, so nothing is still writing when the caller looks at the
        // folder.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed";
    }

    Bytes earlier_;
};

struct KillPoint {
    const char* label;
    // Empty for the kill right before the commit, which goes through before_commit because it is
    // not a step.
    std::optional<ReportGenerationStep> after;
    bool replaced; // whether the new file has replaced the earlier one by then
};

TEST_F(ReportKill, AtEachStepTheEarlierOrTheNewOutputIsInPlace)
{
    // The rows follow the order of the steps. The file is moved into place before the transaction
    // commits, so the commit row already expects the new file.
    const KillPoint points[] = {
        {"staged", ReportGenerationStep::staged_written, false},
        {"fingerprinted", ReportGenerationStep::staged_fingerprinted, false},
        {"rule", ReportGenerationStep::business_rule_ensured, false},
        {"recorded", ReportGenerationStep::report_recorded, false},
        {"kept", ReportGenerationStep::previous_output_kept, false},
        {"replaced", ReportGenerationStep::staged_moved_into_place, true},
        {"commit", std::nullopt, true},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.label);
        ReportGenerationHooks hooks;
        if (point.after)
            hooks.after_step = [step = *point.after](ReportGenerationStep reached) {
                if (reached == step)
                    raise(SIGKILL);
            };
        else
            hooks.before_commit = [](storage::Connection&) { raise(SIGKILL); };
        killed_while(
            [&] {
                // Sources are loaded inside the child, and the hooks go to the overload that takes
                // ready sources.
                generate_monthly_report(repo(), month("2025-03"), load_monthly_report_sources(repo(), month("2025-03")),
                                        template_path(), output_path(), hooks);
            },
            std::nullopt);

        ASSERT_TRUE(fs::exists(output_path()));
        if (point.replaced)
            EXPECT_NE(platform::read_file(output_path()), earlier_);
        else
            EXPECT_EQ(platform::read_file(output_path()), earlier_);
        // Differing from the earlier bytes is not enough, as a half-written file would differ too.
        // Loading it shows that the workbook is whole.
        EXPECT_NO_THROW(excel::load_safe_workbook(output_path()));

        // The next save into the folder leaves only the files the user saved.
        generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());
        EXPECT_EQ(folder_entries(), (std::set<std::string>{"template.xlsx", "report.xlsx"}));
        // Puts the earlier bytes back, so the next kill point starts from the same file and the
        // comparison with earlier_ keeps its meaning.
        platform::write_file_atomically(output_path(), earlier_, platform::Placement::replace_existing);
    }
}

// The kill falls at an unknown point, so the test cannot say which output to expect. It asks that
// a file is there and that it loads as a workbook.
TEST_F(ReportKill, AtAnyMomentAWholeWorkbookIsInPlace)
{
    // Seeded afresh on each run, so different runs kill at different moments.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(1, 120);
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        killed_while(
            [&] {
                // Saves over and over, so the child is still at work when the signal comes. A
                // single save could finish within the delay and exit normally, which would fail
                // the check in killed_while.
                for (;;)
                    generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());
            },
            std::chrono::milliseconds(delay_ms(random)));
        ASSERT_TRUE(fs::exists(output_path()));
        EXPECT_NO_THROW(excel::load_safe_workbook(output_path()));
    }
    // Nothing is cleaned between trials by the parent, so this one undisturbed save has to clear
    // whatever the last kills left behind.
    generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"template.xlsx", "report.xlsx"}));
}

} // namespace
} // namespace orvane::workflows
